#pragma once
// The main window of the main program: it has its engine (engine/InstanceEngine.h)
// create the instance and run the simulated instrument and the packet pump, shows the
// instruments' state and the packet rate, raises the alerts, and closes everything in
// order.

#include "NexoraSim/MainMenu.h"
#include "NexoraSim/RateChart.h"
#include "NexoraSim/engine/CommandLine.h"
#include "instlib/qzLauncher.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class CRegistryDword;
class ConfigFileUi;

namespace platform {
class ChildProcess;
}

namespace nexora {

class CDlgSystemSummary;
class CSievecraftSplashDlg;
class DiagnosticsChain;
class FilterEditor;
class InstanceEngine;
class LaunchHost;
class Pump;
class PumpBridge;
class SortChangeLog;
class SortingCommands;
class KeyFilter;
class WorkspaceRestorer;
struct NexoraSettings;

extern const DialogTemplate kNexoraTemplate;

class CNexoraDlg : public CDialog {
 public:
  explicit CNexoraDlg(CWnd* parent = nullptr);
  ~CNexoraDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}  // Enter never closes the main window

  // Stops the pump and everything that uses the instance, releases the instance and
  // ends the dialog. Safe to call more than once.
  void Shutdown();
  // The close of a termination signal or a failed version check: no questions asked.
  void CloseWithoutQuestions();

  // Status line, rate chart, channel counts, reset.
  void SetStatusText(const std::string& text);
  void UpdateRateChart(uint32_t received, uint32_t sent, uint32_t loadKBps, uint32_t tick);
  void CountChannelKinds(uint32_t instrument);
  void ResetInstruments();

  // A key typed into the main window: true when it was taken.
  bool PreTranslateKey(int key);

  // ---- Launching, diagnostics chain, filter editor (NexoraDlgLaunch.cpp) ----
  // Starts a program of the launcher table for this instance; refused with a message
  // until the first packet has arrived. number: qzLAUNCH_NO_NUMBER for none. The
  // program's standard error is `standardError` when that is a descriptor.
  std::unique_ptr<platform::ChildProcess> Launch(int program, unsigned number, int mode,
                                                 const std::vector<std::string>& arguments = {},
                                                 int standardError = -1);
  // A start the window keeps watching until the program ends (the pump's starts, the
  // workspace's); number as above.
  void Launch(int program, const std::vector<std::string>& arguments, unsigned number = qzLAUNCH_NO_NUMBER);
  bool HasReceivedPackets() const;
  void StartDiagnostics();
  void StartSignalToNoise();
  void StartCrosstalkTest();
  void StartImpedanceTest();
  void CheckImpedanceSwitches();
  void UpdateSystemSummary();
  void DisableCrosstalkChannels();
  void SetCrosstalkPending(bool pending);
  // The sorting's rebuild: the signal-to-noise and impedance seconds start again.
  void ResetTestSeconds();
  DiagnosticsChain& Diagnostics() { return *m_diagnostics; }
  // Where the programs it starts are: its own folder (tests point it elsewhere).
  std::string m_strProgramFolder;
  CDlgSystemSummary* SummaryDialog() const { return m_pSummaryDlg.get(); }
  SortChangeLog* SortLog() const;
  CSievecraftSplashDlg* Splash() const { return m_splash.get(); }

  // ---- Settings, autoload, workspaces (NexoraDlgSettings.cpp) ----
  void CreateSettings();
  void OnOptions();
  LRESULT OnAutoload(WPARAM, LPARAM);
  void RestoreWorkspace();
  NexoraSettings& Settings() { return *m_pSettings; }
  uint32_t m_nWorkspaceRule = 1;
  uint32_t m_nSortLogRule = 0;
  bool m_bSortLogRuleChanged = false;
  // Runs a modal dialog of the window's own (replaceable in tests): -> IDOK, IDCANCEL.
  std::function<int(CDialog&)> m_runModal = [](CDialog& dialog) { return int(dialog.DoModal()); };
  // What autoload runs: the "Load System Settings..." command and the load of a file
  // (replaceable in tests).
  std::function<void()> m_loadSystemSettings = [this] { OnLoadSystemSettings(); };
  std::function<void(const std::string&)> m_loadConfigurationFile = [this](const std::string& path) {
    LoadConfigurationFile(path.c_str(), false);
  };

  // ---- "File" commands (NexoraDlgFiles.cpp) ----
  void OnLoadSystemSettings();
  void OnSaveSystemSettings();
  void OnLoadSortingRules();
  void OnSaveSortingRules();
  void OnLoadPcaBasis();
  void OnSavePcaBasis();
  void OnLoadFilterFiles();
  void LoadConfigurationFile(const char* path, bool convert);
  ConfigFileUi& FileUi();

  // ---- Comments and research session folders (NexoraComment.cpp) ----
  void OpenCommentDialog(char first);
  void OnSessionOptions();

  unsigned Instance() const { return m_nInstance; }
  bool IsShutDown() const { return m_bShutDown; }
  bool IsInstanceOpen() const;
  // Null before the pump exists and after the shutdown.
  Pump* GetPump() const;
  CRateChart& RateChart() { return m_rateChart; }
  MainMenu& Menu() { return m_menu; }
  SortingCommands* Sorting() const { return m_sorting.get(); }
  const NetworkSettings& Network() const { return m_network; }

  // Shown texts of the version checks (tests read them through the message boxes).
  static std::string VersionMismatchText(uint32_t libraryVersion, uint32_t instrumentVersion);
  static std::string IdCodeMismatchText(uint32_t idcode);
  // The first box when the instance cannot be created (at most 55 characters).
  static std::string OpenErrorText(int result, unsigned instance);

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  // Start-up steps.
  bool OpenInstance();
  void ApplyColourTable();
  void PruneMenus();
  void HidePlaybackControls();
  void ShowLaunchButton(int program, int control, bool hide);
  void InsertButtonRow(int control);
  int MoveControlDown(int control, int dy);
  void GrowWindow(int dy);

  // Launch buttons and commands, the summary's messages, the chain's timers.
  void CreateLaunchState();
  // The sorting's turns that start the chain's tests.
  void ConnectSortingToDiagnostics();
  void OnLaunchControl(UINT id);
  void OnFilterEditor();
  void ShowSplash();
  void OnSystemSummary();
  LRESULT OnDisableCrosstalkMessage(WPARAM, LPARAM);
  LRESULT OnSummaryDismissed(WPARAM, LPARAM);
  LRESULT OnLaunchImpedanceMessage(WPARAM, LPARAM);
  bool OnLaunchTimer(UINT_PTR id);

  // Closing.
  bool ConfirmClose();
  void SaveWorkspace();

  // Messages and commands.
  LRESULT OnDataLoss(WPARAM instrument, LPARAM lost);
  LRESULT OnCriticalLog(WPARAM instrument, LPARAM);
  LRESULT OnInstrumentSilent(WPARAM instrument, LPARAM);
  LRESULT OnNetworkFailed(WPARAM instrument, LPARAM);
  LRESULT OnProcessorReport(WPARAM instrument, LPARAM);
  LRESULT OnOldSystemReport(WPARAM, LPARAM);
  LRESULT OnConfigurationComplete(WPARAM instrument, LPARAM);
  LRESULT OnResetMessage(WPARAM, LPARAM);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  LRESULT OnNothing(WPARAM, LPARAM) { return 0; }
  LRESULT OnSetRmsMultiplier(WPARAM bits, LPARAM);
  void OnResetButton();
  void OnAddComment() { OpenCommentDialog(0); }
  void OnAbout();
  void OnHardwareClose();
  void OnCloseCommand();
  // Spike sorting (NexoraDlgSorting.cpp).
  void CreateSorting();
  void OnSortingCommand(UINT id);
  LRESULT OnSorterStatus(WPARAM, LPARAM);
  LRESULT OnPcaProgressStep(WPARAM, LPARAM);

  void RaiseNotice(uint32_t instrument, uint32_t lost, uint32_t kind, bool resetOffered, const std::string& text,
                   bool updateOpenNotice);
  void FailVersionCheck(const std::string& text);
  void RecordingWatchExpired();

  friend class PumpBridge;
  DECLARE_MESSAGE_MAP()

  unsigned m_nInstance = 0;
  std::unique_ptr<PumpBridge> m_bridge;        // before the engine, whose threads call it
  std::unique_ptr<InstanceEngine> m_engine;
  std::array<bool, 3> m_bConfigSeen{};
  bool m_bButtonsArranged = false;
  CRateChart m_rateChart;
  uint32_t m_nRateFullScale = 24;
  NetworkSettings m_network;
  MainMenu m_menu;

  std::unique_ptr<SortingCommands> m_sorting;  // uses the engine's PCA worker
  std::unique_ptr<KeyFilter> m_keyFilter;
  std::vector<std::unique_ptr<platform::ChildProcess>> m_children;
  bool m_bShutDown = false;
  uint32_t m_nConfigurationsCounted = 0;
  bool m_bWorkspaceRestored = false;

  std::unique_ptr<LaunchHost> m_launchHost;
  std::unique_ptr<DiagnosticsChain> m_diagnostics;
  std::unique_ptr<CDlgSystemSummary> m_pSummaryDlg;
  std::unique_ptr<FilterEditor> m_filterEditor;
  std::unique_ptr<CSievecraftSplashDlg> m_splash;
  std::unique_ptr<NexoraSettings> m_pSettings;
  std::unique_ptr<WorkspaceRestorer> m_workspaceRestorer;
  std::unique_ptr<ConfigFileUi> m_fileUi;
  bool m_bOldVersionAlertShown = false;
};

}  // namespace nexora
