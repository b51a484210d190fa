#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppSinks.h"
#include "FileHelpers.h"
#include "TextCodec.h"
#include "BatchConversion.h"
#include "jww/JwwTestSupport.h"

namespace tintora::test {

using Bytes = std::vector<unsigned char>;

inline void PutI32(Bytes& bytes, std::int32_t v) {
    unsigned char raw[4];
    std::memcpy(raw, &v, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

#ifndef _WIN32
// How a child process ended, and the most memory it held.
struct TChildEnd {
    bool timedOut = false;
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    long maxRssKiB = 0;
};

// Waits for the child at most timeout, then kills it.
inline TChildEnd WaitChild(pid_t pid, std::chrono::seconds timeout) {
    TChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    struct rusage usage {};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            end.timedOut = true;
            ::kill(-pid, SIGKILL); // the whole group: a program may have started its own
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.maxRssKiB = usage.ru_maxrss;
    return end;
}

// Runs a program with extra environment variables; its output goes to outputFile.
inline pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::filesystem::path& outputFile) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
    const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Runs body in a forked child (so that limits and identities set there stay there) and
// hands back the numbers it wrote with Report; the child never returns into the test.
class TForkedRun {
public:
    explicit TForkedRun(const std::function<void(TForkedRun&)>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            fd_ = fds[1];
            body(*this);
            ::close(fd_);
            ::_exit(0);
        }
        ::close(fds[1]);
        int value;
        while (::read(fds[0], &value, sizeof value) == sizeof value)
            values_.push_back(value);
        ::close(fds[0]);
        end_ = WaitChild(pid, std::chrono::seconds(240));
    }
    void Report(int value) { [[maybe_unused]] const ssize_t n = ::write(fd_, &value, sizeof value); }
    const std::vector<int>& Values() const { return values_; }
    bool Completed() const { return !end_.timedOut && end_.exited && end_.exitCode == 0; }

private:
    int fd_ = -1;
    std::vector<int> values_;
    TChildEnd end_;
};

#endif

// Bytes and the times that change when a file is written or its inode is touched.
struct TFileStamp {
    Bytes bytes;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

inline TFileStamp Stamp(const std::filesystem::path& p) {
    TFileStamp s;
    s.bytes = ReadAll(p);
#ifdef _WIN32
    // Windows' change time is the inode change time's counterpart (in 100 ns units).
    const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILE_BASIC_INFO info{};
    if (h != INVALID_HANDLE_VALUE) {
        if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
            s.mtimeNs = info.LastWriteTime.QuadPart * 100;
            s.ctimeNs = info.ChangeTime.QuadPart * 100;
        }
        CloseHandle(h);
    }
#else
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        s.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        s.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
#endif
    return s;
}

// Every file and folder under root, relative to it, sorted.
inline std::vector<std::string> Tree(const std::filesystem::path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

inline Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A version 700 drawing of lines and texts, with images appended to its image section.
struct TImage {
    std::string name; // stored as code page 932 bytes; keep it ASCII
    Bytes data;
};
inline Bytes DrawingBytes(std::int32_t version, int lines, const std::vector<JwwString>& texts = {},
                          const std::vector<TImage>& images = {}) {
    TJwwData doc;
    MakeEmptyDrawing(doc, version);
    for (auto& c : doc.EntCol)
        c = {0x00C0C0, 1, 0x123456, 2, 0.3};
    for (int i = 0; i < lines; ++i)
        Add(doc, Line(i, 0, i, 10));
    for (const JwwString& t : texts)
        Add(doc, Text(t));
    doc.MakeBlockTree();
    Bytes bytes = WriteToBytes(doc, version);
    if (version < 700 || images.empty()) return bytes;
    bytes.resize(bytes.size() - 4); // the empty image section: its count
    PutI32(bytes, static_cast<std::int32_t>(images.size()));
    for (const TImage& image : images) {
        bytes.push_back(static_cast<unsigned char>(image.name.size()));
        bytes.insert(bytes.end(), image.name.begin(), image.name.end());
        PutI32(bytes, static_cast<std::int32_t>(image.data.size()));
        bytes.insert(bytes.end(), image.data.begin(), image.data.end());
    }
    return bytes;
}

// Each file's outcome and error text, in order, with an optional action as a file starts.
struct TRecordingProgress final : TProgressSink {
    std::vector<TConvertOutcome> outcomes;
    std::vector<std::u16string> reasons;
    std::vector<std::string> errors;
    std::function<void(const std::u16string&)> onStart;
    void FileStart(std::size_t, std::size_t, const std::u16string& name) override {
        if (onStart) onStart(name);
    }
    void FileDone(const TConvertResult& r) override {
        outcomes.push_back(r.Outcome);
        reasons.push_back(ConvertReason(r));
        errors.push_back(r.Error.Text);
    }
};

// Status texts, with an optional action when one is shown; messages are kept.
struct TActingSinks final : TStatusSink, TMessageSink {
    std::vector<std::u16string> statusTexts, messages;
    std::function<void(const std::u16string&)> onStatus;
    void StatusText(const std::u16string& text) override {
        statusTexts.push_back(text);
        if (onStatus) onStatus(text);
    }
    void MessageShow(const std::u16string& text) override { messages.push_back(text); }
};

} // namespace tintora::test
