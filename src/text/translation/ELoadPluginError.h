#pragma once

#include "common/HVException.h"

// A language plugin library could not be loaded or lacks one of its exports.
class ELoadPluginError : public HVException
{
public:
    using HVException::HVException;
};
