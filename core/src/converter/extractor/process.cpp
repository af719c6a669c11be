/*
 * Starts external programs with posix_spawnp, searching the executable path. run_captured feeds
 * the child an empty standard input, reads its output and error through close-on-exec pipes, and
 * kills it once the output passes a byte limit. run_inherited lets the child share this process's
 * streams and environment, with some variables overridden. Both wait for the child and report its
 * end as an ExitStatus.
 */
#include "converter/extractor/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "converter/error.hpp"

extern char** environ;

namespace veltrane::extractor {

std::string ExitStatus::describe() const {
    if (exited) return "exit status: " + std::to_string(code);
    std::string s = "signal: " + std::to_string(signal);
    // sigabbrev_np gives null for a number it does not know, and then only the number is shown.
    const char* abbrev = sigabbrev_np(signal);
    if (abbrev != nullptr) {
        s += " (SIG";
        s += abbrev;
        s += ')';
    }
    return s;
}

std::string path_argument(const std::string& path) {
    // Example: "-x.pdf" becomes "./-x.pdf".
    if (!path.empty() && path[0] == '-') return "./" + path;
    return path;
}

namespace {

std::vector<char*> make_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    // The pointers point into argv's strings and stay valid only while argv lives; the trailing
    // null is what exec-style calls need.
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

ExitStatus wait_child(pid_t pid) {
    int st = 0;
    // A wait interrupted by a signal is retried; if the status shows neither an exit nor a signal,
    // the returned ExitStatus keeps its defaults.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    ExitStatus s;
    if (WIFEXITED(st)) {
        s.exited = true;
        s.code = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        s.signal = WTERMSIG(st);
    }
    return s;
}

// Closes its descriptor when the owner goes away, so each early return below releases every pipe
// end opened so far.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

}  // namespace

Result<CapturedRun> run_captured(const std::vector<std::string>& argv, std::size_t max_output) {
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return fail(converter::describe_os_error(errno));
    Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
    if (pipe2(err_pipe, O_CLOEXEC) != 0) return fail(converter::describe_os_error(errno));
    Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // dup2 makes a copy without close-on-exec, so the child keeps only its descriptors 1 and 2 of
    // the pipes.
    posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&fa, err_w.fd, 2);
    auto args = make_argv(argv);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return fail(converter::describe_os_error(rc));
    // The parent's write ends must close, or reading would never see end of file after the child
    // exits.
    out_w.reset();
    err_w.reset();

    CapturedRun run;
    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    char buf[65536];
    int open_count = 2;
    while (open_count > 0) {
        int n = poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // Standard error is drained as well, so a child writing much to it cannot block on a
            // full pipe.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t got = read(fds[k].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[k].fd = -1;
                --open_count;
                continue;
            }
            if (k == 0 && !run.out_truncated) {
                if (run.out.size() + static_cast<std::size_t>(got) > max_output) {
                    run.out_truncated = true;
                    // After the kill, reading goes on until both pipes close, but no more output
                    // is kept.
                    kill(pid, SIGKILL);
                } else {
                    run.out.append(buf, static_cast<std::size_t>(got));
                }
            }
        }
    }
    run.status = wait_child(pid);
    return run;
}

Result<ExitStatus> run_inherited(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    auto args = make_argv(argv);
    // The child's environment: this one without the variables extra_env sets, then extra_env.
    std::vector<char*> env;
    if (!extra_env.empty()) {
        auto overridden = [&](const char* entry) {
            for (const auto& e : extra_env) {
                const std::size_t name_len = e.find('=');
                // Comparing name_len + 1 bytes includes the "=", so "OMP_THREAD_LIMIT=1" replaces
                // only that exact name and not a longer name with the same prefix.
                if (name_len != std::string::npos && std::strncmp(entry, e.c_str(), name_len + 1) == 0) return true;
            }
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e) {
            if (!overridden(*e)) env.push_back(*e);
        }
        for (const auto& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }
    pid_t pid = 0;
    // With no extra_env, the child gets this process's environment unchanged.
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.empty() ? environ : env.data());
    if (rc != 0) return fail(converter::describe_os_error(rc));
    return wait_child(pid);
}

}  // namespace veltrane::extractor
