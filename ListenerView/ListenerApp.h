#pragma once
// CListenerApp: the application of every analysis program: one main frame per instance,
// with the single-instance guard and the attachment of every such program.

#include "instlib/app/FrameProgramApp.h"

class CListenerApp : public CFrameProgramApp {};
