#pragma once

// What plintor's main puts in place between making the application and starting it: the program's
// name and version, the find window's printing, the visit observers, the validation dialog and the
// window openers. A program that starts plintor's way (the start-up benchmark's child) calls it too,
// so the two cannot drift apart.
void InstallPlintorParts();
