#pragma once

// A program of another user of the computer: a child of the test, forked, that drops to the user and
// group 65534 (nobody) before it runs its body, then ends with the body's answer. Only root can make one.
// The body runs in a child of a process with threads: it may use system calls only (no allocation, no Qt).

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class OtherUser
{
public:
    static constexpr uid_t kUid = 65534;
    static constexpr int kCannotSwitch = 120;

    OtherUser() = default;
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;
    ~OtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Whether this process can run a child as another user.
    static bool possible() { return ::geteuid() == 0; }

    // Starts body(argument) as the other user; false when the child cannot be made.
    template <typename Argument>
    bool start(int (*body)(Argument *), Argument *argument)
    {
        if (!possible())
            return false;
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            const gid_t group = kUid;
            if (::setgroups(1, &group) != 0 || ::setgid(kUid) != 0 || ::setuid(kUid) != 0 || ::getuid() != kUid)
                ::_exit(kCannotSwitch);
            ::_exit(body(argument));
        }
        m_pid = pid;
        return true;
    }

    // Waits for the child's end while this thread's event loop runs; its exit code, -1 when it did not end
    // within the limit (0: has it ended?) or ended otherwise.
    int wait(int limitMs = 10000)
    {
        const QDeadlineTimer limit(limitMs);
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (limit.hasExpired())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ::usleep(1000);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};
