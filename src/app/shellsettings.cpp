// The player choices the shell keeps for the layers above.
#include "app/shellsettings.h"

ShellSettings gShellSettings;
