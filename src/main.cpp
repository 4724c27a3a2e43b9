// The desktop shell is not built yet; the program says so instead of pretending to start.
#include <cstdio>

int main()
{
    std::fputs("vimlo: the desktop window is not available in this build yet\n", stderr);
    return 1;
}
