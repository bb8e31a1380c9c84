// Installs the 3D engine into the graphics layer's hooks: the render
// context's camera, light-set and batch operations, and the mesh face
// drawers' access to the vertex batch and the light set.
#pragma once

#include "core/mathlib.h"

// Installs both hook sets. The normal table (256 unit normals, kept alive by
// the caller) is what the face drawers look packed normals up in; null gives
// zero normals.
void InstallEngineHooks(const Point3F* normalTable);
