#include "main/version.hpp"
