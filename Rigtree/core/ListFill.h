#pragma once
// The list a tree value shows (0 to 16); any other value shows nothing.

#include "Rigtree/core/BrowserSettings.h"
#include "Rigtree/core/ListContents.h"

namespace rigtree {

ListContents BuildList(int value, const BrowserSettings& settings);

}  // namespace rigtree
