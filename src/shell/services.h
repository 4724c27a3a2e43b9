#pragma once

// The shell services an application is built with. Each is initialised when the application
// is built; one that cannot be fails the build.

#include "lib/result.h"

namespace vimlo::shell {

class ShellApp;

class ShellService {
public:
    virtual ~ShellService() = default;
    virtual char const* name() const = 0;
    // Main thread, once, while the application is built.
    virtual Result<void> initialize(ShellApp&) = 0;
};

// The back end reads the operating system and the file system directly; these two services
// exist so the page's permission set can leave them closed, and offer it nothing.
class OsInfoService final : public ShellService {
public:
    char const* name() const override { return "os"; }
    Result<void> initialize(ShellApp&) override { return {}; }
};

class FileSystemService final : public ShellService {
public:
    char const* name() const override { return "fs"; }
    Result<void> initialize(ShellApp&) override { return {}; }
};

} // namespace vimlo::shell
