// The data-disc locator: where the game finds the files it left on the disc.
#pragma once

// Installs the file-open hooks that look for missing files on the data disc.
void InstallDataDiscHandler();
