// Joins the front end, the lake screens, the lake map and the navigation
// screen to each other and to the shell: the entries of their hook structs
// whose callees live in this layer or below.
#pragma once

// Installs those entries; the career and network layers add theirs on top.
void InstallFrontEndWiring();
