// Runs the real rrcdesign binary in a temporary directory with redirected
// standard input and captures what it does.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// The command that starts the program under test: the words of the
// environment variable RRC_PROGRAM_COMMAND (for example
// "wine /build-win/rrcdesign.exe"), or the binary of this build.
inline std::vector<std::string> program_command() {
    std::vector<std::string> words;
    const char* command = std::getenv("RRC_PROGRAM_COMMAND");
    std::string text = command != nullptr ? command : "";
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.empty()) words.push_back(RRCDESIGN_BINARY);
    return words;
}

// Whether the program under test is the Windows build (run through wine):
// its absolute names, its system's error texts and its file-name rules are
// Windows ones.
inline bool windows_program() {
    const std::string last = program_command().back();
    return last.size() > 4 && last.compare(last.size() - 4, 4, ".exe") == 0;
}

// The program's absolute name for a path of this system: wine shows the
// root of the Unix file system as drive Z: with backslashes.
inline std::string program_path(const std::string& path) {
    if (!windows_program()) return path;
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// Replaces the calling (child) process by the program under test.
[[noreturn]] inline void exec_program() {
    std::vector<std::string> words = program_command();
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

// In a freshly forked child, before it runs a program: the working
// directory `dir`, standard input from the file `input`, standard output
// to the null device and standard error to `err` (the null device too when
// negative); `err` and `also_close` are closed afterwards. Only system
// calls, so it is safe after fork in a threaded test; exits with 127 when
// any of it fails.
inline void child_streams(const char* dir, const char* input, int err, int also_close = -1) {
    const int in = open(input, O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(dir) != 0) _exit(127);
    if (dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(err >= 0 ? err : null, 2) < 0) _exit(127);
    for (int fd : {in, null, err, also_close}) {
        if (fd > 2) close(fd);
    }
}

// In a freshly forked child: standard input, output and error from the
// three pipes (the read end of the first, the write ends of the others);
// all six ends are closed afterwards.
inline void child_pipes(const int in_pipe[2], const int out_pipe[2], const int err_pipe[2]) {
    if (dup2(in_pipe[0], 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
}

enum class InputFrom { file, pipe };

inline void PrintTo(InputFrom from, std::ostream* os) { *os << (from == InputFrom::file ? "file" : "pipe"); }

struct RunOptions {
    InputFrom input_from = InputFrom::file;
    bool as_unprivileged_user = false;  // run as "nobody" when started as root
    int signal_after_prompts = 0;       // send `signal` once this many prompts were written
    int signal = 0;
    bool keep_pipe_open = false;  // pipe input: do not close the writing end after the input
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;       // exit status, or -1 when killed by a signal
    int term_signal = 0;   // the signal that killed it
};

// A fresh temporary directory, removed when the object goes.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/rrcdesign-e2e-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path_ = made;
        chmod(path_.c_str(), 0777);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string read_all(int fd) {
    std::string result;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    return result;
}

inline std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// Runs the program in `dir` with `input` as standard input.
inline RunResult run_program(const std::string& dir, const std::string& input, const RunOptions& options = {}) {
    std::string input_path = dir + "/.stdin";
    if (options.input_from == InputFrom::file) write_file(input_path, input);
    int stdin_pipe[2] = {-1, -1};
    int out_pipe[2];
    int err_pipe[2];
    if (options.input_from == InputFrom::pipe && pipe(stdin_pipe) != 0) std::abort();
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    pid_t child = fork();
    if (child == 0) {
        if (options.input_from == InputFrom::file) {
            int fd = open(input_path.c_str(), O_RDONLY);
            dup2(fd, 0);
            close(fd);
        } else {
            dup2(stdin_pipe[0], 0);
            close(stdin_pipe[0]);
            close(stdin_pipe[1]);
        }
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (options.as_unprivileged_user && geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(126);
        }
        exec_program();
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    std::thread feeder;
    if (options.input_from == InputFrom::pipe) {
        close(stdin_pipe[0]);
        int write_end = stdin_pipe[1];
        bool keep = options.keep_pipe_open;
        feeder = std::thread([write_end, input, keep] {
            signal(SIGPIPE, SIG_IGN);
            std::size_t done = 0;
            while (done < input.size()) {
                ssize_t put = ::write(write_end, input.data() + done, input.size() - done);
                if (put <= 0) break;
                done += static_cast<std::size_t>(put);
            }
            if (!keep) close(write_end);
        });
    }
    RunResult result;
    std::thread err_reader([&] { result.err = read_all(err_pipe[0]); });
    if (options.signal != 0) {
        // Read standard output as it comes and signal once enough prompts showed.
        char buffer[4096];
        bool sent = false;
        for (;;) {
            ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(got));
            if (!sent && static_cast<int>(count_of(result.out, " ENTER ")) >= options.signal_after_prompts) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kill(child, options.signal);
                sent = true;
            }
        }
    } else {
        result.out = read_all(out_pipe[0]);
    }
    err_reader.join();
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (feeder.joinable()) {
        feeder.join();
        if (options.keep_pipe_open) close(stdin_pipe[1]);
    }
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.term_signal = WTERMSIG(wait_status);
    }
    return result;
}

// The seven prompts, as the dialogue writes them.
inline const std::string prompt_list = " ENTER NAME FOR  [t, g(t)] LIST FILE: ";
inline const std::string prompt_subfilters = " ENTER FILENAME FOR g(t) SORTED AS SUBFILTERS: ";
inline const std::string prompt_response = " ENTER FILENAME FOR FREQUENCY RESPONSE: ";
inline const std::string prompt_fs = " ENTER SYMBOL RATE, FS: ";
inline const std::string prompt_m = " ENTER NUMBER OF SAMPLES/BAUD, M: ";
inline const std::string prompt_l = " ENTER TRUNCATION LIMIT, L (+/- L BAUDS): ";
inline const std::string prompt_alpha = " ENTER EXCESS BANDWIDTH FACTOR, ALPHA: ";
inline const std::string refusal_record = "  M*L MUST BE LESS THAN OR EQUAL TO 512.\r\n";
inline const std::string traceback_header =
    "Image              PC                Routine            Line        Source             \n";

inline std::string all_prompts() {
    return prompt_list + prompt_subfilters + prompt_response + prompt_fs + prompt_m + prompt_l + prompt_alpha;
}

// Input for a whole run.
inline std::string answers(const std::string& list, const std::string& poly, const std::string& resp,
                           const std::string& fs, const std::string& m, const std::string& l,
                           const std::string& alpha) {
    return list + "\n" + poly + "\n" + resp + "\n" + fs + "\n" + m + "\n" + l + "\n" + alpha + "\n";
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace e2e
