// What `instrument --gps-distance` runs: the GPS distance screen alone in a window, fed by the
// location broadcast over the chosen sensor source, or rendered headless to a PNG file.
#pragma once

// The program's arguments as given; answers the exit status.
int runGPSDistanceScreen(int argc, char **argv);
