#include "library/library_commands.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// Tells only that an address is set, not that a bus answers there.
bool has_session_bus()
{
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

// A file manager on the session bus that only notes which items it was asked to show.
// It runs on a connection and a main loop of its own, as another process would.
class StandInFileManager {
public:
    StandInFileManager()
    {
        // Started in the body, not in the initializer list: m_thread is declared first, so there
        // it would run before the mutex and the condition variable exist.
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        // Returns once the thread has tried to claim the name, whether or not it got it. The test
        // learns the outcome from owns_name().
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~StandInFileManager()
    {
        // Ends the loop in run(), which then releases its objects on its own thread. The join has
        // to come before the members go, since run() still uses them, and destroying a joinable
        // thread would terminate the program.
        g_main_loop_quit(m_loop);
        m_thread.join();
    }

    // The URIs of the first ShowItems call, waiting up to 10 s for it.
    std::vector<std::string> shown_items()
    {
        std::unique_lock lock(m_mutex);
        // The predicate also covers a call that arrived before the wait. After a timeout the list
        // is empty, so the comparison in the test fails instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_shown.empty(); });
        return m_shown;
    }

    // Needs no lock: the value is written before m_ready is set under the mutex, and not changed
    // afterwards.
    bool owns_name() const { return m_owns_name; }

private:
    void run()
    {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to an object in the context that was the thread's default when the
        // object was registered. Without this push they would go to the global context, which this
        // thread does not run.
        g_main_context_push_thread_default(context);
        m_loop = g_main_loop_new(context, FALSE);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        // g_bus_get_sync would hand out the connection shared by the whole process. Connecting by
        // address gives a separate one, and the message bus flag makes it register with the bus
        // and receive a unique name.
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);

        static char const* const interface_xml = "<node><interface name='org.freedesktop.FileManager1'>"
                                                 "<method name='ShowItems'><arg type='as' direction='in'/>"
                                                 "<arg type='s' direction='in'/></method></interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
        // The handler is a plain function pointer, so the lambda can capture nothing and gets the
        // object through the user data. It notes the items before it answers, so a caller that has
        // its reply can count on them being recorded.
        static GDBusInterfaceVTable const vtable {
            [](GDBusConnection*, char const*, char const*, char const*, char const*, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer self) {
                static_cast<StandInFileManager*>(self)->on_show_items(parameters);
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}
        };
        // The object is registered before the name is requested, so a call that reaches the name
        // finds it in place.
        guint const registration = g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
            node->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // Without a reply m_owns_name stays false, and the test stops at its ownership check.
        if (reply) {
            guint32 code = 0;
            g_variant_get(reply, "(u)", &code);
            m_owns_name = code == 1; // primary owner
            g_variant_unref(reply);
        }
        {
            // Set under the mutex so that the constructor cannot test the flag, miss the change
            // and then sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();

        g_main_loop_run(m_loop);

        g_dbus_connection_unregister_object(connection, registration);
        g_dbus_node_info_unref(node);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    void on_show_items(GVariant* parameters)
    {
        GVariantIter* uris = nullptr;
        char const* startup_id = nullptr;
        // The array yields an iterator that has to be freed. The & form only borrows text from
        // parameters, so each URI is copied into m_shown and none is freed.
        g_variant_get(parameters, "(as&s)", &uris, &startup_id);
        std::lock_guard lock(m_mutex);
        char const* uri = nullptr;
        while (g_variant_iter_next(uris, "&s", &uri))
            m_shown.emplace_back(uri);
        g_variant_iter_free(uris);
        m_changed.notify_all();
    }

    std::thread m_thread;
    // Created and released by run(); the destructor only tells it to quit.
    GMainLoop* m_loop { nullptr };
    // Guards m_ready and m_shown, which both threads use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready { false };
    bool m_owns_name { false };
    // Grows with each call and is not cleared, so an unwanted earlier request would stay visible
    // in front of a later one.
    std::vector<std::string> m_shown;
};

TEST(RevealInFolder, AsksTheFileManagerToSelectTheRecording)
{
    if (!has_session_bus())
        GTEST_SKIP() << "needs a D-Bus session bus (scripts/with-services)";
    StandInFileManager file_manager;
    ASSERT_TRUE(file_manager.owns_name());

    ASSERT_TRUE(reveal_in_folder("/tmp/녹화 폴더/vimlo-20250101-120000.mp4").is_ok()) << "a path that holds nothing is shown";

    // Each Hangul syllable is three UTF-8 bytes and each byte is escaped, so the first becomes
    // %EB%85%B9. The space becomes %20 and the slashes stay.
    EXPECT_EQ(file_manager.shown_items(),
        std::vector<std::string> { "file:///tmp/%EB%85%B9%ED%99%94%20%ED%8F%B4%EB%8D%94/vimlo-20250101-120000.mp4" });
}

// Needs an absolute path, and gives an empty string when the conversion fails. GLib allocates the
// URI, so it is copied and then freed.
std::string file_uri(fs::path const& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

struct PlantedEntry {
    char const* what;
    // A plain function pointer, so the lambdas that fill it must capture nothing.
    void (*plant)(fs::path const& at, fs::path const& elsewhere);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(PlantedEntry const& value, std::ostream* out)
{
    *out << value.what;
}

class RevealRefused : public testing::TestWithParam<PlantedEntry> { };

// What someone else put under a recording's name in a shared output folder is never shown:
// the answer says so, and the file manager is asked only for the real recording shown next.
TEST_P(RevealRefused, WhatIsNotAFileOfTheProgramsIsNotShown)
{
    if (!has_session_bus())
        GTEST_SKIP() << "needs a D-Bus session bus (scripts/with-services)";
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    fs::create_directories(output);
    fs::create_directories(root.path() / "Private");
    std::ofstream(root.path() / "Private" / "family.mp4") << "a private video";
    std::ofstream(output / "vimlo-20250101-120000.mp4") << "a recording";
    auto const planted = output / "vimlo-20990101-000000.mp4";
    GetParam().plant(planted, root.path() / "Private" / "family.mp4");
    StandInFileManager file_manager;
    ASSERT_TRUE(file_manager.owns_name());

    auto const refused = reveal_in_folder(planted.string());
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().text(), "일반 파일이 아닙니다: " + planted.string());
    // That nothing was sent cannot be waited for directly. This second, accepted call gives
    // shown_items() something to wait for, and a request from the refused call would stand before
    // it in the list.
    ASSERT_TRUE(reveal_in_folder((output / "vimlo-20250101-120000.mp4").string()).is_ok());

    EXPECT_EQ(file_manager.shown_items(), std::vector<std::string> { file_uri(output / "vimlo-20250101-120000.mp4") });
}

INSTANTIATE_TEST_SUITE_P(Entries, RevealRefused,
    testing::Values(
        PlantedEntry { "a_link_to_a_private_video", [](fs::path const& at, fs::path const& elsewhere) { fs::create_symlink(elsewhere, at); } },
        PlantedEntry { "a_pipe", [](fs::path const& at, fs::path const&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); } },
        PlantedEntry { "a_folder_under_a_recordings_name", [](fs::path const& at, fs::path const&) { fs::create_directory(at); } }),
    [](auto const& info) { return std::string(info.param.what); });

// The settings screen shows the output folder itself.
TEST(RevealInFolder, ShowsAFolderThatIsNotUnderARecordingsName)
{
    if (!has_session_bus())
        GTEST_SKIP() << "needs a D-Bus session bus (scripts/with-services)";
    test::TempDir root;
    StandInFileManager file_manager;
    ASSERT_TRUE(file_manager.owns_name());

    ASSERT_TRUE(reveal_in_folder(root.path().string()).is_ok());

    EXPECT_EQ(file_manager.shown_items(), std::vector<std::string> { file_uri(root.path()) });
}

TEST(RevealInFolder, WithoutAFileManagerOpensTheFolderWithItsDefaultHandler)
{
    if (!has_session_bus())
        GTEST_SKIP() << "needs a D-Bus session bus (scripts/with-services)";
    auto const& home = test::test_home();
    // A folder handler of the test's own that writes what it was given beside the home.
    auto const opened = home / "opened.txt";
    auto const handler = home / "open-folder";
    // The script writes to a .part file and renames it, so the polling below cannot see opened.txt
    // half written.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part'\nmv '"
                           << opened.string() << ".part' '" << opened.string() << "'\n";
    fs::permissions(handler, fs::perms::owner_all);
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/vimlo-test-folder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Folder\nExec=" << handler.string()
        << " %u\nMimeType=inode/directory;\n";
    fs::create_directories(home / ".config");
    // Makes the handler above the default for folders; the entry alone would only offer it as one
    // choice.
    std::ofstream(home / ".config/mimeapps.list") << "[Default Applications]\ninode/directory=vimlo-test-folder.desktop\n";
    auto const folder = home / "Videos Vimlo";
    fs::create_directories(folder);

    // The recording itself is not created, only its folder.
    ASSERT_TRUE(reveal_in_folder((folder / "vimlo-a.mp4").string()).is_ok());

    // Waits at most 200 times 50 ms, which is 10 s. If the file never appears, the read below
    // gives an empty text and the comparison fails.
    for (int attempt = 0; attempt < 200 && !fs::exists(opened); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream file(opened);
    std::string const argument { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    // The space in the folder's name shows that the path arrives unescaped and as a single
    // argument.
    EXPECT_EQ(argument, folder.string());
}

} // namespace
} // namespace vimlo
