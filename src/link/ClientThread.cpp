#include "link/ClientThread.h"
// placeholder: implementation in progress
