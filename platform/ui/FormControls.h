#pragma once
// The controls of a dialog template made as children of a window: what a dialog does
// when it is built, and what a form view does to lay its controls out from a template.

#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

// Each control of the template under `parent`, wrapped by the window class of its kind.
std::vector<std::unique_ptr<CWnd>> CreateTemplateControls(const std::vector<ControlTemplate>& controls,
                                                          QWidget* parent);
