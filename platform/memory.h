#pragma once

namespace platform {

// A desk opens and closes large windows (a member's whole history) again and again. Memory freed by one
// stays with the program for the next, instead of going back to the system and being faulted in anew
// on every opening. Called once, first thing in main().
void KeepFreedMemoryForReuse();

} // namespace platform
