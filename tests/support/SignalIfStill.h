#pragma once
#include <functional>

// Sends a signal to a process this test does not reap (a grandchild, another process's child)
// only while its id still names the process meant. Once such a process has ended, its reaper may
// free the id at any time, and the kernel gives it to the next process. So a pidfd is opened on
// the id first; then stillIt() (which reads /proc again) says whether the process under the id is
// the one meant; if so, the signal goes through the pidfd. A pidfd reaches only the process it was
// opened on, and only until that process is reaped, so a signal that goes out reached a process
// that held the id all along: the one stillIt() saw. False when the process has gone, the id
// names another, or the signal could not be sent.
bool SignalIfStill(long long pid, int signal, const std::function<bool()>& stillIt);
