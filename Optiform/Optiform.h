#pragma once
// Optiform: the base that attaches the dialogs library's own build of the instrument
// library to the host's instance. The host names the instance once with Initialize,
// before any dialog exists; the first construction of any Optiform object attaches it.

#include "Optiform/OptiformExport.h"

class OPTIFORM_EXPORT Optiform {
 public:
  Optiform();
  ~Optiform();
  Optiform(const Optiform&) = default;
  Optiform& operator=(const Optiform&) = default;

  // Stores the instance (0 to 3) that every dialog of the library works on; a later
  // call replaces it. Nothing else happens here.
  static void Initialize(unsigned int instance);
  // The instance named by Initialize (per-instance settings are kept under its number).
  static unsigned int GetInstance();

  // Whether the library's build of the instrument library has its instance open.
  static bool IsAttached();
  // Closes the library's attach when the host is done with its instance (every dialog of
  // the library closed first); the next construction attaches again, to the instance
  // that is there then.
  static void Detach();

 private:
  // Set once an attach succeeded; a failed attach is tried again by the next construction.
  static bool m_bInitialized;
  static unsigned int m_nTessalyID;
};
