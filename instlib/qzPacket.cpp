#include "instlib/qzPacket.h"
