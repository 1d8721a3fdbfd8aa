// The menu, tool bar and texts of the signal-to-noise program.

#include "Clarimeter/ClarimeterResource.h"
#include "ListenerView/ListenerFrame.h"
#include "ListenerView/ListenerToolBar.h"

// An item with id 0 and no text is a separator. The check marks of the two unit items come from
// CViewClarimeter::IsCommandChecked, through the same ids.
const std::vector<MenuTemplate> kMainMenu{
    {0, "&File", {{ID_FILE_SAVE, "Save...", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {0, nullptr, {}},
      {ID_ALL_UNITS, "All Units", {}},
      {ID_UNCLASSIFIED_UNITS, "Unclassified Units", {}},
      {0, nullptr, {}},
      {ID_OPTIONS, "Options...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Clarimeter...", {}}}},
};


// Zeros separate the groups of buttons. CMainFrame::CreateBars finds the last two entries by id
// and puts the counter's label and the counter there.
const ToolBarTemplate kMainToolBar{IDR_MAINFRAME,
                                   CSize(16, 15),
                                   {ID_FILE_SAVE, 0, ID_RESTART, ID_PAUSE, 0, ID_FONT_LARGER, ID_FONT_SMALLER, 0,
                                    ID_COUNTER_LABEL, ID_COUNTER},
                                   7,
                                   &listener::ToolPicture};

// InitInstance calls this before the frame is made, so the texts are registered by the time the
// bars appear.
void RegisterClarimeterStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_ALL_UNITS, "Are ALL units visible?"},
      {ID_UNCLASSIFIED_UNITS, "Are the Unclassified units visible?"},
      {ID_RESTART, "Redraw the screen"},
  });
}
