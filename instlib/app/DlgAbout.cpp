/*
 * Fills the about box in two stages: first the texts that need no version, then, if the running
 * program's version is valid, the suite line, build number, notice and build date. The cart type
 * picks a long or a short suite line, and the short one also lowers the box until the picture at
 * its bottom falls outside it. For that cut to land on the picture's top edge, the picture is
 * stretched down to a fixed margin beforehand. The instrument list is put together separately, by
 * asking the library about one instrument after another.
 */
#include "instlib/app/DlgAbout.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Menu.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Version.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <strings.h>

// The picture ends at 110 + 65 = 175 of 205, which is why ReachDownToMargin has room to stretch
// it. The other controls end at 105 or above (the instrument list: 70 + 35), so a box lowered to
// the picture's top cuts none of them.
const DialogTemplate kAboutBoxTemplate{IDD_ABOUTBOX, "About Nexora Suite", 207, 205, {
    {IDC_STATIC, ControlKind::Picture, "", 180, 30, 20, 20},
    {IDC_ABOUT_SUITE, ControlKind::Static, "Nexora Suite", 15, 5, 160, 10, SS_NOPREFIX},
    {IDC_ABOUT_APPLICATION, ControlKind::Static, "Application", 15, 20, 160, 10, SS_NOPREFIX},
    {IDOK, ControlKind::DefPushButton, "OK", 180, 5, 20, 20, WS_GROUP},
    {IDC_ABOUT_PROTOCOL, ControlKind::Static, "built with Hardware Library", 15, 30, 160, 10, SS_NOPREFIX},
    {IDC_ABOUT_BUILD_DATE, ControlKind::Static, "Build date", 15, 40, 130, 10, SS_NOPREFIX},
    {IDC_ABOUT_NOTICE, ControlKind::Static, "Notice", 15, 55, 160, 10, SS_NOPREFIX},
    {IDC_ABOUT_INSTRUMENTS, ControlKind::Edit, "", 15, 70, 170, 35, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER},
    {IDC_ABOUT_PICTURE, ControlKind::Picture, "", 15, 110, 130, 65},
}};

// ---- version ----

CFileVersion::CFileVersion(const char* fileName) {
  const platform::FileVersion version = fileName ? platform::ReadFileVersion(fileName) : platform::ProgramVersion();
  // The numbers then stay 0 and m_bValid false, so test m_bValid before showing them.
  if (!version.valid) return;
  m_nMajor = version.major;
  m_nMinor = version.minor;
  m_nBuild = version.build;
  m_bValid = true;
}

void CFileVersion::Format(CString& out) const { out.Format("%i.%i Build %i", m_nMajor, m_nMinor, m_nBuild); }
void CFileVersion::FormatBuild(CString& out) const { out.Format("%i", m_nBuild); }
void CFileVersion::LoadNotice(CString& out) { out = "Copyright (C) Veltrane. All rights reserved."; }

void CFileVersion::LoadBuildDate(CString& out) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  static const char kShort[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;  // "Mmm dd yyyy"
  // The offset divided by 3 is the month's index: "Mar" is found at 6, giving 2, March. A
  // one-digit day is padded with a space in __DATE__, which atoi skips.
  const char* month = std::strstr(kShort, std::string(date, 3).c_str());
  const int monthIndex = month ? int(month - kShort) / 3 : 0;
  out.Format("Build date %d %s %s", std::atoi(date + 4), kMonths[monthIndex], date + 7);
}

// ---- texts ----

CString FormatSuiteLine(const char* cartType, bool* longForm) {
  // A null cart type gives the short line, and so would a release text containing "Build",
  // whatever the type.
  const bool meridane = cartType && strcasecmp(cartType, "meridane") == 0 && !std::strstr(kSuiteRelease, "Build");
  if (longForm) *longForm = meridane;
  return CString(meridane ? "Meridane Nexora Suite (QX-7713) v" : "Nexora Suite v") + kSuiteRelease;
}

CString FormatInstrumentLines(unsigned instance) {
  CString text;
  for (uint32_t instrument = 1; instrument <= 3; ++instrument) {
    // An instrument that is not running is passed over and the next one still tried, unlike a
    // failed record read, which ends the loop.
    if (qzGetInstrumentState(instrument) != qzINSTRUMENT_RUNNING) continue;
    // Bytes 20 on of the processor record: firmware word, then the identification text.
    unsigned char record[108] = {};
    if (qzGetProcInfo(instrument, record, instance) != qzRESULT_OK) break;
    const unsigned char* firmware = record;
    const char* ident = reinterpret_cast<const char*>(record + 4);
    // The length is capped at 64 because the text may fill its field without a terminating zero.
    const std::string identText(ident, strnlen(ident, 64));

    CString name = "NSP";
    uint32_t flags = 0;
    if (qzGetInstrumentType(instrument, &flags, instance) != qzRESULT_NOT_OPEN) {
      // These tests are not exclusive: the last flag that matches names the instrument, so player
      // and NSP together on instrument 1 give "NSP 1". Keep the order when adding a type. With no
      // match the name stays "NSP".
      if (flags & qzINSTTYPE_PLAYER) name = "Tavrel";
      if (flags & qzINSTTYPE_HALVIX) name = "Halvix Direct";
      if (flags & qzINSTTYPE_EMULATOR) name = "Emulator";
      if (flags & qzINSTTYPE_NSP) name.Format("NSP %u", instrument);
      if (flags & qzINSTTYPE_SKYVO) name = "Skyvo";
      if (flags & qzINSTTYPE_ZEPHON_NSP) name = "Zephon NSP";
      if (flags & qzINSTTYPE_ZEPHON_HUB) name.Format("Zephon Hub %u", instrument);
    }
    CString block;
    // A fourth firmware byte of 0 means no build is shown: bytes 7, 5, 1, 0 read "v7.5.1", and 7,
    // 5, 1, 3 read "v7.5.1 Build 3".
    if (firmware[3] != 0)
      block.Format("%s %u - %s Firmware v%u.%u.%u Build %u\r\n      %s\r\n", text.c_str(), instrument, name.c_str(),
                   firmware[0], firmware[1], firmware[2], firmware[3], identText.c_str());
    else
      block.Format("%s %u - %s Firmware v%u.%u.%u\r\n      %s\r\n", text.c_str(), instrument, name.c_str(), firmware[0],
                   firmware[1], firmware[2], identText.c_str());
    // The block already starts with the text so far, so this assignment keeps the earlier
    // instruments.
    text = block;
  }
  return text;
}

// ---- the box ----

namespace {

// The margin the box keeps below the product-family picture; the shorter box takes it off
// with the picture.
constexpr int kPictureMargin = 10;

// The product-family picture reaches from its place down to the box's margin, as the
// picture it stands for does: so the shorter box, made lower by its height and the margin,
// hides it whole instead of cutting it.
void ReachDownToMargin(CWnd* place, const QWidget& box) {
  QWidget* picture = place ? place->GetWidget() : nullptr;
  if (!picture) return;
  // In a box 400 high with the picture at 200, the height becomes 400 - 10 - 200 = 190. The
  // picture is only ever made taller, never shorter.
  const int height = box.height() - kPictureMargin - picture->y();
  if (height > picture->height()) picture->resize(picture->width(), height);
}

// A simple mark for the icon and product-family picture places.
void PaintPicture(CWnd* place, QColor colour) {
  auto* label = place ? dynamic_cast<QLabel*>(place->GetWidget()) : nullptr;
  if (!label) return;
  // Takes the label's size as it is now, so any stretching has to come before the painting.
  QPixmap picture(label->size());
  // A new QPixmap has undefined pixels; clearing them lets the dialog show around the rounded
  // corners.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(picture.rect().adjusted(1, 1, -1, -1), 4, 4);
  label->setPixmap(picture);
}

}  // namespace

BOOL CDlgAbout::OnInitDialog() {
  CDialog::OnInitDialog();
  ReachDownToMargin(GetDlgItem(IDC_ABOUT_PICTURE), *GetWidget());
  PaintPicture(GetDlgItem(IDC_ABOUT_PICTURE), QColor(40, 90, 160));

  CString application = AfxGetApp() ? AfxGetApp()->m_pszAppName : CString("Nexora");
  if (COvoApp* app = GetOvoApp()) app->GetAppName(application);
  // The later source wins: the constructor's line over the application's own name, and that over
  // the general one.
  if (applicationLine_) application = applicationLine_;
  SetDlgItemText(IDC_ABOUT_APPLICATION, application);

  const uint32_t protocol = qzLIBRARY_VERSION;
  CString protocolLine;
  // The major number is in the high 16 bits, the minor in the low 16, padded to two digits:
  // 0x00040001 reads "v4.01".
  protocolLine.Format("qzProto v%u.%02u", protocol >> 16, protocol & 0xFFFF);
  SetDlgItemText(IDC_ABOUT_PROTOCOL, protocolLine);

  SetDlgItemText(IDC_ABOUT_INSTRUMENTS, FormatInstrumentLines());

  const CFileVersion version;
  // Without a valid version the box keeps its full height and the template's suite, notice and
  // build date texts.
  if (!version.m_bValid) return TRUE;
  CString cartType = "meridane";
  if (COvoApp* app = GetOvoApp()) app->GetGlobalProfileString(cartType, "", "CartType", "meridane");
  bool longForm = false;
  SetDlgItemText(IDC_ABOUT_SUITE, FormatSuiteLine(cartType, &longForm));
  if (!longForm) {
    // The shorter box hides the picture: same place and width.
    CRect picture;
    if (CWnd* place = GetDlgItem(IDC_ABOUT_PICTURE)) place->GetWindowRect(&picture);
    // Ends the box at the picture's top: with the picture stretched to 190 in a box of 400, 400 -
    // 190 - 10 = 200, its own position.
    GetWidget()->setFixedHeight(GetWidget()->height() - picture.Height() - kPictureMargin);
  }
  CString build;
  version.FormatBuild(build);
  // Replaces the plain name set above, adding the build number alone, not the major and minor.
  SetDlgItemText(IDC_ABOUT_APPLICATION, application + " v" + build);
  CString notice, buildDate;
  CFileVersion::LoadNotice(notice);
  CFileVersion::LoadBuildDate(buildDate);
  SetDlgItemText(IDC_ABOUT_NOTICE, notice);
  SetDlgItemText(IDC_ABOUT_BUILD_DATE, buildDate);
  return TRUE;
}

void AppendAboutEntry(CWnd& window, const char* text) {
  CMenu* menu = window.GetSystemMenu(FALSE);
  // Checked before anything is appended, so a missing text leaves no lone separator in the menu.
  if (!menu || !text || !*text) return;
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, IDM_ABOUT_ENTRY, text);
}
