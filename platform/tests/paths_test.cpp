#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/tests/TempDir.h"

using namespace platform;

TEST(Paths, ConfigDirFollowsTheEnvironment) {
    setenv("RYX_CONFIG_DIR", "/tmp/cfg-a", 1);
    EXPECT_EQ(ConfigDir(), "/tmp/cfg-a");
    unsetenv("RYX_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(ConfigDir(), "/tmp/xdg/TarvokInstrument");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/lab", 1);
    EXPECT_EQ(ConfigDir(), "/home/lab/.config/TarvokInstrument");
}

TEST(Paths, NameParts) {
    EXPECT_EQ(BaseName("/data/T1.RYX"), "T1.RYX");
    EXPECT_EQ(DirName("/data/T1.RYX"), "/data");
    EXPECT_EQ(DirName("/T1"), "/");
    EXPECT_EQ(DirName("T1"), "");
    EXPECT_EQ(Extension("/data/T1.RYX"), ".RYX");
    EXPECT_EQ(Extension("/da.ta/T1"), "");
    EXPECT_EQ(JoinPath("/data/", "T1"), "/data/T1");
    EXPECT_EQ(JoinPath("/data", "T1"), "/data/T1");
    EXPECT_TRUE(EqualsNoCase(".ryx", ".RYX"));
    EXPECT_FALSE(EqualsNoCase(".ryx", ".RYXX"));
}

TEST(AtomicWrite, ReplacesTheWholeFile) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("sub/a.txt");
    ASSERT_EQ(EnsureDirectory(DirName(f)), 0u);
    ASSERT_EQ(WriteFileAtomic(f, "first"), 0u);
    ASSERT_EQ(WriteFileAtomic(f, "second"), 0u);
    std::string got;
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "second");
    // No temporary file stays behind.
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.File("sub"))) ++n;
    EXPECT_EQ(n, 1);
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("a.txt");
    ASSERT_EQ(WriteFileAtomic(f, "old"), 0u);
    SetWriteFailureHook([](const std::string&) { return ENOSPC; });
    EXPECT_EQ(WriteFileAtomic(f, "new"), kErrorDiskFull);
    SetWriteFailureHook(nullptr);
    std::string got;
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "old");
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++n;
    EXPECT_EQ(n, 1);
}

TEST(AtomicWrite, ADirectoryInTheWayIsAnError) {
    ryxtest::TempDir dir;
    ASSERT_EQ(EnsureDirectory(dir.File("taken")), 0u);
    EXPECT_NE(WriteFileAtomic(dir.File("taken"), "x"), 0u);
    EXPECT_TRUE(IsDirectory(dir.File("taken")));
    EXPECT_NE(WriteFileAtomic(dir.File("missing/dir/x"), "x"), 0u);
}

// A write through a symbolic link writes the file the link leads to, as
// every save is written (a temporary file beside that file, renamed over
// it), and leaves the link as it was; links that lead nowhere a write could
// go are refused and left alone. Each case lays out in a folder of its own:
// "cfg" where the station's name is, "shared" where the links lead.
void Link(const std::string& target, const std::string& path);

struct LinkCase {
    const char* name;
    // Makes cfg/name.reg (the name written to) and what it leads to.
    std::function<void(const ryxtest::TempDir& d)> make;
    const char* written;  // the file that must hold the new bytes, "" for none
    ErrorCode code;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteThroughLink : public testing::TestWithParam<LinkCase> {};

// Every entry under the folder: path -> the link's text, or the file's bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string p = e.path().string().substr(root.size());
        if (e.is_symlink())
            out[p] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file()) {
            std::string bytes;
            EXPECT_EQ(ReadWholeFile(e.path().string(), bytes), 0u);
            out[p] = bytes;
        } else {
            out[p] = "(folder)";
        }
    }
    return out;
}

TEST_P(WriteThroughLink, WritesWhereTheLinkLeadsAndKeepsTheLink) {
    const LinkCase& c = GetParam();
    ryxtest::TempDir dir;
    ASSERT_EQ(EnsureDirectory(dir.File("cfg")), 0u);
    ASSERT_EQ(EnsureDirectory(dir.File("shared")), 0u);
    c.make(dir);
    const std::string name = dir.File("cfg/name.reg");
    auto before = Tree(dir.Path());
    // In one go and in steps: the same file is written.
    for (int stepwise = 0; stepwise < 2; ++stepwise) {
        SCOPED_TRACE(stepwise ? "AtomicFile" : "WriteFileAtomic");
        const std::string bytes = "new values " + std::to_string(stepwise);
        ErrorCode e = 0;
        if (stepwise) {
            AtomicFile f(name);
            e = f.Open();
            if (!e) e = f.Write(bytes);
            if (!e) e = f.Commit();
        } else {
            e = WriteFileAtomic(name, bytes);
        }
        EXPECT_EQ(e, c.code);
        auto after = Tree(dir.Path());
        if (*c.written) {
            // The one change: the file at the end of the links holds the new
            // bytes; every link, every other file stays, no temporary file left.
            before["/" + std::string(c.written)] = bytes;
            std::string target;
            ASSERT_EQ(ResolveLinks(name, target), 0u);
            EXPECT_EQ(std::filesystem::canonical(target), std::filesystem::canonical(dir.File(c.written)));
        }
        EXPECT_EQ(after, before);
        before = after;
    }
}

const LinkCase kLinkCases[] = {
    {"plain_file", [](const auto& d) { ASSERT_EQ(WriteFileAtomic(d.File("cfg/name.reg"), "old"), 0u); },
     "cfg/name.reg", 0},
    {"absolute_link",
     [](const auto& d) {
         ASSERT_EQ(WriteFileAtomic(d.File("shared/settings.reg"), "old"), 0u);
         Link(d.File("shared/settings.reg"), d.File("cfg/name.reg"));
     },
     "shared/settings.reg", 0},
    {"relative_link",
     [](const auto& d) {
         ASSERT_EQ(WriteFileAtomic(d.File("shared/settings.reg"), "old"), 0u);
         Link("../shared/settings.reg", d.File("cfg/name.reg"));
     },
     "shared/settings.reg", 0},
    {"chain_of_links",
     // cfg/name.reg -> shared/middle.reg -> (relative to shared) deep/settings.reg
     [](const auto& d) {
         ASSERT_EQ(EnsureDirectory(d.File("shared/deep")), 0u);
         ASSERT_EQ(WriteFileAtomic(d.File("shared/deep/settings.reg"), "old"), 0u);
         Link("deep/settings.reg", d.File("shared/middle.reg"));
         Link(d.File("shared/middle.reg"), d.File("cfg/name.reg"));
     },
     "shared/deep/settings.reg", 0},
    {"relative_link_in_a_linked_folder",
     // cfg/name.reg -> ../linked/name.reg, linked -> shared/deep: the
     // second link's ".." is taken from shared/deep, where it lies.
     [](const auto& d) {
         ASSERT_EQ(EnsureDirectory(d.File("shared/deep")), 0u);
         ASSERT_EQ(WriteFileAtomic(d.File("shared/up.reg"), "old"), 0u);
         Link(d.File("shared/deep"), d.File("linked"));
         Link("../up.reg", d.File("shared/deep/name.reg"));
         Link("../linked/name.reg", d.File("cfg/name.reg"));
     },
     "shared/up.reg", 0},
    {"dangling_link_into_a_folder_that_exists",
     [](const auto& d) { Link("../shared/new.reg", d.File("cfg/name.reg")); }, "shared/new.reg", 0},
    {"dangling_link_into_a_missing_folder",
     [](const auto& d) { Link(d.File("shared/gone/new.reg"), d.File("cfg/name.reg")); }, "",
     kErrorFileNotFound},
    {"link_loop",
     [](const auto& d) {
         Link(d.File("shared/b.reg"), d.File("cfg/name.reg"));
         Link(d.File("cfg/name.reg"), d.File("shared/b.reg"));
     },
     "", kErrorCantResolveFilename},
    {"link_to_itself", [](const auto& d) { Link("name.reg", d.File("cfg/name.reg")); }, "",
     kErrorCantResolveFilename},
    {"link_to_a_folder", [](const auto& d) { Link(d.File("shared"), d.File("cfg/name.reg")); }, "",
     kErrorAccessDenied},
};

INSTANTIATE_TEST_SUITE_P(EveryLayout, WriteThroughLink, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed write through a link leaves the file it leads to as it was.
TEST(AtomicWrite, AFailedWriteThroughALinkKeepsTheFileAndTheLink) {
    ryxtest::TempDir dir;
    ASSERT_EQ(WriteFileAtomic(dir.File("target.reg"), "old"), 0u);
    Link("target.reg", dir.File("name.reg"));
    SetWriteFailureHook([](const std::string&) { return ENOSPC; });
    EXPECT_EQ(WriteFileAtomic(dir.File("name.reg"), "new"), kErrorDiskFull);
    SetWriteFailureHook(nullptr);
    EXPECT_EQ(Tree(dir.Path()),
              (std::map<std::string, std::string>{{"/name.reg", "-> target.reg"}, {"/target.reg", "old"}}));
}

// A save is a new file renamed over the name: over a named pipe, a device
// or a socket that would put a file in the node's place. Refused, and the
// node stays, also where a link leads to it.
TEST(AtomicWrite, APipeIsNeverWrittenOverByNameOrThroughALink) {
    ryxtest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    Link("pipe", dir.File("name.reg"));
    for (const char* name : {"pipe", "name.reg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteFileAtomic(dir.File(name), "new"), kErrorAccessDenied);
        AtomicFile f(dir.File(name));
        EXPECT_EQ(f.Open(), kErrorAccessDenied);
        struct stat st {};
        ASSERT_EQ(lstat(dir.File("pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(Tree(dir.Path()).size(), 2u);
}

TEST(Paths, FreeDiskSpace) {
    uint64_t bytes = 0;
    EXPECT_EQ(FreeDiskSpace("/", bytes), 0u);
    EXPECT_GT(bytes, 0u);
    EXPECT_NE(FreeDiskSpace("/no/such/folder", bytes), 0u);
}

// The append of a record to a log: the header only into an empty file, what
// was there never touched, and a failure that leaves the file as it was.
TEST(AppendToFile, HeaderOnlyIntoAnEmptyFileThenRowsAfterWhatIsThere) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("log.csv");
    ASSERT_EQ(AppendToFile(f, "H\r\n", "1\r\n"), 0u);
    ASSERT_EQ(AppendToFile(f, "H\r\n", "2\r\n"), 0u);
    std::string got;
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "H\r\n1\r\n2\r\n");
    // An existing empty file gets the header; one with anything in it not.
    const std::string g = dir.File("empty.csv");
    ASSERT_EQ(WriteFileAtomic(g, ""), 0u);
    ASSERT_EQ(AppendToFile(g, "H\r\n", "1\r\n"), 0u);
    ASSERT_EQ(ReadWholeFile(g, got), 0u);
    EXPECT_EQ(got, "H\r\n1\r\n");
    const std::string odd = std::string("not a header\0\xff", 15);
    ASSERT_EQ(WriteFileAtomic(g, odd), 0u);
    ASSERT_EQ(AppendToFile(g, "H\r\n", "1\r\n"), 0u);
    ASSERT_EQ(ReadWholeFile(g, got), 0u);
    EXPECT_EQ(got, odd + "1\r\n");
}

// A named pipe nobody reads is refused at once; one that is read gets the
// row (no header: a pipe has no size to tell that it is empty).
TEST(AppendToFile, ANamedPipeWithoutReaderIsRefusedAndNeverWaitedOn) {
    ryxtest::TempDir dir;
    const std::string fifo = dir.File("log.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(AppendToFile(fifo, "H\r\n", "1\r\n"), kErrorDevNotExist);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(AppendToFile(fifo, "H\r\n", "2\r\n"), 0u);
    char buf[16] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf), "2\r\n");
    ::close(reader);
}

TEST(AppendToFile, AnInjectedFailureLeavesTheFileAsItWas) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("log.csv");
    ASSERT_EQ(AppendToFile(f, "H\r\n", "1\r\n"), 0u);
    std::string target;
    SetWriteFailureHook([&](const std::string& t) {
        target = t;
        return EACCES;
    });
    EXPECT_EQ(AppendToFile(f, "H\r\n", "2\r\n"), kErrorAccessDenied);
    SetWriteFailureHook({});
    EXPECT_EQ(target, f);
    std::string got;
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "H\r\n1\r\n");
}

TEST(AppendToFile, ADirectoryInTheWayOrAFullDeviceIsAnError) {
    ryxtest::TempDir dir;
    const std::string d = dir.File("log.csv");
    ASSERT_EQ(EnsureDirectory(d), 0u);
    EXPECT_EQ(AppendToFile(d, "H\r\n", "1\r\n"), kErrorAccessDenied);
    EXPECT_TRUE(IsDirectory(d));
    EXPECT_EQ(AppendToFile("/dev/full", "H\r\n", "1\r\n"), kErrorDiskFull);
}

// Runs call while another descriptor holds an exclusive lock of path, as
// another program would. Should call wait on the lock, the holder lets go
// after a while, so that the test ends (and fails) rather than hangs.
template <class Call>
auto WhileLockedElsewhere(const std::string& path, Call call) {
    const int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(holder, 0);
    EXPECT_EQ(::flock(holder, LOCK_EX), 0);
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::thread guard([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) ::flock(holder, LOCK_UN);
    });
    auto result = call();
    {
        std::lock_guard lock(m);
        returned = true;
    }
    cv.notify_all();
    guard.join();
    ::close(holder);
    return result;
}

// The log holds its header and row 1 as before the failed append, and the
// next append goes right after them.
void ExpectUntouchedAndTheNextRowAfterIt(const std::string& f) {
    std::string got;
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "H\r\n1\r\n");
    ASSERT_EQ(AppendToFile(f, "H\r\n", "2\r\n"), 0u);
    ASSERT_EQ(ReadWholeFile(f, got), 0u);
    EXPECT_EQ(got, "H\r\n1\r\n2\r\n");
}

// A log that another program keeps locked holds the caller only up to the
// bound, on the station's clock: then the append gives up, writes nothing,
// and goes in once the lock is free.
TEST(AppendToFile, ALockHeldElsewhereIsWaitedForUpToItsBoundOnly) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("log.csv");
    ASSERT_EQ(AppendToFile(f, "H\r\n", "1\r\n"), 0u);
    ManualClock clock(0, true);  // its sleeps move it: no real waiting
    SetDefaultClock(&clock);
    const ErrorCode e = WhileLockedElsewhere(f, [&] { return AppendToFile(f, "H\r\n", "2\r\n"); });
    const uint32_t waited = clock.Now();
    SetDefaultClock(nullptr);
    EXPECT_EQ(e, kErrorSharingViolation);
    EXPECT_GE(waited, kAppendLockWaitMs) << "waited on the station's clock";
    ExpectUntouchedAndTheNextRowAfterIt(f);
}

// A write that stops part-way (the file-size limit here, a full disk in the
// laboratory) is cut back off: the next append does not follow half a row.
TEST(AppendToFile, APartialWriteIsTakenOutAgain) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("log.csv");
    ASSERT_EQ(AppendToFile(f, "H\r\n", "1\r\n"), 0u);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 10;  // room for 4 of the next 12 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ErrorCode e = AppendToFile(f, "H\r\n", "a long row\r\n");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(e, kErrorDiskFull);
    ExpectUntouchedAndTheNextRowAfterIt(f);
}

// The folders the environment names are taken against the directory the
// start is made in; a later change of the current directory moves none.
TEST(Paths, EnvironmentFoldersAreAnchoredWhereTheStartWasMade) {
    ryxtest::TempDir dir;
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    const std::string before = buf;
    ASSERT_EQ(EnsureDirectory(dir.File("elsewhere")), 0u);
    struct Case {
        const char* what;
        const char* config;  // nullptr: unset
        const char* xdg;
        const char* home;
        const char* help;
        std::string configDir;  // expected, absolute
        std::string helpDir;
    };
    passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const Case cases[] = {
        {"relative RYX_CONFIG_DIR", "cfg", nullptr, "/home/lab", nullptr, dir.File("cfg"), ""},
        {"RYX_CONFIG_DIR with dots", "./a/../cfg/", nullptr, "/home/lab", nullptr, dir.File("cfg"), ""},
        {"absolute RYX_CONFIG_DIR", "/srv/cfg", "x", "y", nullptr, "/srv/cfg", ""},
        {"relative XDG_CONFIG_HOME", nullptr, "xdg", "/home/lab", nullptr, dir.File("xdg/TarvokInstrument"),
         ""},
        {"relative HOME", nullptr, nullptr, "home", nullptr, dir.File("home/.config/TarvokInstrument"), ""},
        {"no HOME, no XDG_CONFIG_HOME", nullptr, nullptr, nullptr, nullptr,
         JoinPath(JoinPath(account->pw_dir, ".config"), "TarvokInstrument"), ""},
        {"relative RYX_HELP_DIR", "/srv/cfg", nullptr, nullptr, "help", "/srv/cfg", dir.File("help")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("RYX_CONFIG_DIR", c.config);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        set("RYX_HELP_DIR", c.help);
        AnchorEnvironmentFolders();
        ASSERT_EQ(chdir(dir.File("elsewhere").c_str()), 0);
        EXPECT_EQ(ConfigDir(), c.configDir);
        const char* help = getenv("RYX_HELP_DIR");
        EXPECT_EQ(help ? std::string(help) : std::string(), c.helpDir);
        if (c.home && c.home[0] != '/') {
            EXPECT_EQ(std::string(getenv("HOME")), dir.File(c.home));
        }
    }
    ASSERT_EQ(chdir(before.c_str()), 0);
}

// Files that are no files: each is refused at once, with its cause, and
// nothing blocks (a named pipe without a writer would hold the open for
// ever; the device would be read without end).
struct RefusedCase {
    const char* name;
    std::function<void(const std::string& path, const ryxtest::TempDir& dir)> make;
    ReadRefusal refusal;
    ErrorCode code;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ReadRefused, AtOnceWithItsCause) {
    const RefusedCase& c = GetParam();
    ryxtest::TempDir dir;
    const std::string path = dir.File("x.ryx");
    c.make(path, dir);
    std::string got = "kept";
    ReadRefusal why = ReadRefusal::kNone;
    EXPECT_EQ(ReadWholeFile(path, got, 1000, &why), c.code);
    EXPECT_EQ(why, c.refusal);
    EXPECT_EQ(got, "kept");
    // The open alone refuses it too.
    int fd = -1;
    uint64_t size = 0;
    why = ReadRefusal::kNone;
    EXPECT_EQ(OpenRegularFile(path, 1000, fd, size, &why), c.code);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(why, c.refusal);
}

void Link(const std::string& target, const std::string& path) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
}

void Write(const std::string& path, size_t bytes) {
    ASSERT_EQ(WriteFileAtomic(path, std::string(bytes, 'x')), 0u);
}

const RefusedCase kRefused[] = {
    {"fifo", [](const std::string& p, const auto&) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
     ReadRefusal::kNotRegularFile, kErrorAccessDenied},
    {"link_to_a_fifo",
     [](const std::string& p, const ryxtest::TempDir& d) {
         ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0666), 0);
         Link(d.File("pipe"), p);
     },
     ReadRefusal::kNotRegularFile, kErrorAccessDenied},
    {"device", [](const std::string& p, const auto&) { Link("/dev/zero", p); }, ReadRefusal::kNotRegularFile,
     kErrorAccessDenied},
    {"folder", [](const std::string& p, const auto&) { ASSERT_EQ(EnsureDirectory(p), 0u); },
     ReadRefusal::kFolder, kErrorAccessDenied},
    {"above_the_bound", [](const std::string& p, const auto&) { Write(p, 1001); }, ReadRefusal::kTooLarge,
     kErrorFileTooLarge},
    {"missing", [](const std::string&, const auto&) {}, ReadRefusal::kNoSuchFile, kErrorFileNotFound},
    {"dangling_link", [](const std::string& p, const ryxtest::TempDir& d) { Link(d.File("gone.ryx"), p); },
     ReadRefusal::kBrokenLink, kErrorFileNotFound},
    {"link_loop",
     [](const std::string& p, const ryxtest::TempDir& d) {
         Link(d.File("b.ryx"), p);
         Link(p, d.File("b.ryx"));
     },
     ReadRefusal::kBrokenLink, kErrorFileNotFound},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, ReadRefused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadWholeFile, UpToItsBoundAndNoMore) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("a.ryx");
    Write(f, 1000);
    std::string got;
    ReadRefusal why = ReadRefusal::kOther;
    ASSERT_EQ(ReadWholeFile(f, got, 1000, &why), 0u);
    EXPECT_EQ(got.size(), 1000u);
    EXPECT_EQ(why, ReadRefusal::kNone);
    // A sparse file of many gigabytes is refused by its size, not read.
    const std::string big = dir.File("big.ryx");
    Write(big, 0);
    ASSERT_EQ(::truncate(big.c_str(), off_t{8} << 30), 0);
    EXPECT_EQ(ReadWholeFile(big, got, uint64_t{1} << 30, &why), kErrorFileTooLarge);
    EXPECT_EQ(why, ReadRefusal::kTooLarge);
    EXPECT_EQ(got.size(), 1000u);
}

// Root reads any file whatever its mode: the permission case is injected
// (and, for any other user, made with chmod as well).
TEST(ReadWholeFile, NoPermissionToRead) {
    ryxtest::TempDir dir;
    const std::string f = dir.File("a.ryx");
    Write(f, 10);
    std::string seen;
    SetReadFailureHook([&](const std::string& p) {
        seen = p;
        return EACCES;
    });
    std::string got;
    ReadRefusal why = ReadRefusal::kNone;
    EXPECT_EQ(ReadWholeFile(f, got, 1000, &why), kErrorAccessDenied);
    SetReadFailureHook(nullptr);
    EXPECT_EQ(why, ReadRefusal::kNoPermission);
    EXPECT_EQ(seen, f);
    if (::geteuid() == 0) return;
    ASSERT_EQ(::chmod(f.c_str(), 0), 0);
    EXPECT_EQ(ReadWholeFile(f, got, 1000, &why), kErrorAccessDenied);
    EXPECT_EQ(why, ReadRefusal::kNoPermission);
}
