// Runs one command and reports how long it took to reach given trace lines, or to end, and its
// peak memory. The command's MORVANTE_TRACE is a FIFO read here, so each line is timed the moment
// it is written, with no polling of a file.
//   morv_bench_probe [--timeout SECONDS (60)] [LINE...] -- COMMAND [ARG...]
// With LINEs: waits for each in turn, then ends the command with SIGTERM. Without: waits for the
// command to end by itself. Prints one line of "key=value" fields: the seconds from just before
// the command was started to each LINE (line1, line2, ...), to its end (end, when it ended by
// itself), its exit status and its max RSS in KiB. Exit status 1 when a LINE never came (the
// command ended first, or the time-out passed). The command's own output goes to stderr.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double timeout = 60;
    std::vector<std::string> lines;
    std::vector<char*> command;  // null-terminated
};

bool Parse(int argc, char** argv, Options* options) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            options->timeout = std::atof(argv[++i]);
            if (options->timeout <= 0) return false;
        } else {
            options->lines.emplace_back(argv[i]);
        }
    }
    if (i + 1 >= argc) return false;  // no "--", or nothing after it
    for (++i; i < argc; ++i) options->command.push_back(argv[i]);
    options->command.push_back(nullptr);
    return true;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// What happened next to the command: a whole trace line, its end, or the time-out.
enum class Event { kLine, kEnded, kTimeout };

class Watch {
  public:
    Watch(int trace, int process, Clock::time_point deadline)
        : trace_(trace), process_(process), deadline_(deadline) {}

    Event Next(std::string* line) {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                *line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return Event::kLine;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return Event::kTimeout;
            pollfd ready[2] = {{trace_, POLLIN, 0}, {process_, POLLIN, 0}};
            if (poll(ready, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return Event::kTimeout;
            if (ready[0].revents & POLLIN) {
                char buffer[512];
                ssize_t got = read(trace_, buffer, sizeof buffer);
                if (got > 0) pending_.append(buffer, static_cast<size_t>(got));
                continue;  // lines written before the end are taken first
            }
            if (ready[1].revents & POLLIN) return Event::kEnded;
        }
    }

  private:
    int trace_, process_;
    Clock::time_point deadline_;
    std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: morv_bench_probe [--timeout SECONDS] [LINE...] -- COMMAND [ARG...]\n");
        return 2;
    }
    char dir[] = "/tmp/morv-probe-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("morv_bench_probe: mkdtemp");
        return 2;
    }
    std::string fifo = std::string(dir) + "/trace";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("morv_bench_probe: mkfifo");
        rmdir(dir);
        return 2;
    }
    // The read end first (without blocking), then a write end of our own, so that the command
    // closing the file after each line is never an end of file here.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (reader < 0 || keeper < 0) {
        std::perror("morv_bench_probe: open");
        unlink(fifo.c_str());
        rmdir(dir);
        return 2;
    }
    setenv("MORVANTE_TRACE", fifo.c_str(), 1);

    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the report is the only thing on stdout
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "morv_bench_probe: cannot run %s: %s\n", options.command[0],
                     std::strerror(errno));
        _exit(127);
    }
    if (child < 0) {
        std::perror("morv_bench_probe: fork");
        return 2;
    }

    int process = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (process < 0) {
        std::perror("morv_bench_probe: pidfd_open");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 2;
    }
    Watch watch(reader, process,
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(options.timeout)));
    std::string report, missing;
    Event event = Event::kLine;
    for (size_t i = 0; i < options.lines.size() && missing.empty(); ++i) {
        std::string line;
        while ((event = watch.Next(&line)) == Event::kLine && line != options.lines[i]) {
        }
        if (event == Event::kLine)
            report += " line" + std::to_string(i + 1) + "=" +
                      std::to_string(Seconds(Clock::now() - start));
        else
            missing = "\"" + options.lines[i] + "\"";
    }
    if (options.lines.empty()) {
        std::string line;
        while ((event = watch.Next(&line)) == Event::kLine) {
        }
        if (event == Event::kEnded)
            report += " end=" + std::to_string(Seconds(Clock::now() - start));
        else
            missing = "the end";
    }
    if (event != Event::kEnded) {
        // Asked to end as a user would end it; one that does not within 10 s is killed.
        kill(child, event == Event::kTimeout ? SIGKILL : SIGTERM);
        pollfd gone{process, POLLIN, 0};
        if (poll(&gone, 1, 10000) <= 0) kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(process);
    close(reader);
    close(keeper);
    unlink(fifo.c_str());
    rmdir(dir);

    int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    report +=
        " status=" + std::to_string(exitStatus) + " maxrss_kib=" + std::to_string(usage.ru_maxrss);
    std::printf("%s\n", report.c_str() + 1);
    if (!missing.empty()) {
        std::fprintf(stderr, "morv_bench_probe: %s never came (%s)\n", missing.c_str(),
                     event == Event::kEnded ? "the command ended first" : "time-out");
        return 1;
    }
    return 0;
}
