#pragma once
// Marks the classes that the dialogs library exports; everything else in it stays inside.

#define OPTIFORM_EXPORT __attribute__((visibility("default")))
