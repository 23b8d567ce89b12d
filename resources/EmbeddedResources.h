// EmbeddedResources: the images and the font built into the program.
//
// The build generates the definition from resources.list (tools/embed): each
// listed file's bytes, under its type name and id, in list order. The
// program installs the table once at start:
//   kiln::setResourceTable(embeddedResources());
#pragma once
#include <span>

#include "platform/kiln/core/Resources.h"

std::span<const kiln::Resource> embeddedResources();
