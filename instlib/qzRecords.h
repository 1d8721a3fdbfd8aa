#pragma once
// Every packet record of the instrument protocol, with the table sizes they are built on.

#include "instlib/qzChanRecord.h"
#include "instlib/qzChanKinds.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzHoops.h"
#include "instlib/qzLimits.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSortingRecords.h"
#include "instlib/qzSystemRecords.h"
