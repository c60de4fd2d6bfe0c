#pragma once
#include <functional>

// Sends a signal to a process this test does not reap (a grandchild, another process's child)
// only while its id still names the process meant. Once such a process has ended, its reaper may
// free the id at any time, and the kernel gives it to the next process. So the id is first held
// through a pidfd; then stillIt() (which reads /proc again) says whether the process under the id
// is still the one meant. If it is, the pidfd was taken on it, since it lived throughout, and the
// signal goes through the pidfd, which reaches no other process. False when the process has gone,
// the id names another, or the signal could not be sent.
bool SignalIfStill(long long pid, int signal, const std::function<bool()>& stillIt);
