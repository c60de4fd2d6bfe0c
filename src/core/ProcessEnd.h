#pragma once

// How the process ends when its quit had to leave a thread running in code not its own (a headset
// SDK call that never returns). That code may hold its own locks or use its own objects, and, while
// a library is being loaded, the program loader's lock, which every later load of a library waits
// for: the teardown after the quit (joins of workers that may be waiting for that lock, the
// libraries' destructors and exit handlers) could then wait for it forever or pull its objects from
// under it. Any thread.

// Notes that a thread was left behind.
void NoteThreadLeftBehind();
bool ThreadLeftBehind();

// Flushes standard output and error and ends the process at once with `status`: no destructors,
// no exit handlers, no joins. For a process that left a thread behind, once everything of its own
// that must reach a file has been written.
[[noreturn]] void EndProcessNow(int status);
