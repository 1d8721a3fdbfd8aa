#pragma once
// The instrument library as a program uses it: open an instance, read and send packets,
// read the configuration through the getters, change it through the setters, number
// and classify channels.

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRecords.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
