/*
 * Gives the window's code and its dialog template one set of ids for controls, strings and the
 * icon, so both name the same control by the same number. The template and the resources
 * themselves are built elsewhere and reached through the two functions at the end.
 */
#pragma once
// NTrode's resources: its dialog template, icon, strings and control ids.

#include "Optiform/OptiformResource.h"
#include "platform/ui/Ui.h"

constexpr UINT IDR_NTRODE = 128;  // the program's icon
constexpr UINT IDD_NTRODE = 131;
constexpr UINT IDS_ABOUTBOX = 101;
constexpr UINT IDS_CHANNEL_PANE = 102;
constexpr UINT IDS_TIME_PANE = 103;
constexpr UINT IDS_VALUE_PANE = 104;
constexpr UINT ID_CLEAR_SPIKES = 1008;

enum : int {
  IDC_CONT_GROUP = 1018,
  IDC_CONT_SCALE_LABEL = 1020,
  IDC_SPIKE_RANGE_LABEL = 1021,
  IDC_CONT_NOTE = 1024,
  IDC_CONT_RANGE_LABEL = 1025,
  IDC_CONT_RANGE = 1026,
  IDC_FEATURE_GROUP = 1027,
  IDC_MAGNIFICATION_LABEL = 1028,
  IDC_SPIKE_RANGE = 1035,
  IDC_CLEAR = 1036,
  IDC_SPIKE_WIDTH = 1038,
  IDC_CONT_SPAN = 1039,
  IDC_MAGNIFICATION = 1041,
  IDC_PLOT_1 = 1045,
  IDC_PLOT_2 = 1046,
  IDC_PLOT_3 = 1047,
  IDC_PLOT_4 = 1048,
  IDC_PLOT_5 = 1049,
  IDC_MAGNIFICATION_TITLE = 1050,
  // The plots' ids are not consecutive, 1050 being the magnification title, so code goes through
  // kPlotControls. The spike windows' ids are, and are reached as IDC_SPIKE_WINDOW_1 + k.
  IDC_PLOT_6 = 1052,
  IDC_SPIKE_COUNT = 1059,
  IDC_UNIT_FILTER = 1060,
  IDC_POINT_COUNT = 1061,
  IDC_SCOPE_SLIDER = 1068,
  IDC_OPTIONS = 1070,
  IDC_SPIKE_GROUP = 1073,
  IDC_UNIT = 1076,
  IDC_PREVIEW = 1143,
  IDC_SPIKE_WINDOW_1 = 1144,  // to 1147
  IDC_DELETE = 1172,
  IDC_DELETE_ALL = 1174,
  IDC_KMEANS = 1176,
  IDC_DEFINE = 1177,
  IDC_FEATURE = 1178,
};

// The plots' template places, in plot order.
constexpr int kPlotControls[6] = {IDC_PLOT_1, IDC_PLOT_2, IDC_PLOT_3, IDC_PLOT_4, IDC_PLOT_5, IDC_PLOT_6};

struct DialogTemplate;
const DialogTemplate& NTrodeTemplate();
void RegisterNTrodeResources();
