#pragma once
// The recording program's application: one window per instance, attached to the main
// program's instance, in the layout the cart asks for.

#include "instlib/app/OvoApp.h"

class CFileApp : public COvoApp {
 public:
  BOOL InitInstance() override;
};
