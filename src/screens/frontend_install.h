// Joins the front end and the lake screens to each other and to the shell:
// the entries of their hook structs whose callees live in this layer or below
// (the navigation screen and the lake map are joined by the career layer).
#pragma once

// Installs those entries; the career and network layers install the others.
void InstallFrontEndWiring();
