#pragma once

#include "qt/QtText.h"
