// The in-process pipe between App and Runner: two connected BinaryMessenger ends, one for each side.
#pragma once

#include "BinaryMessenger.h"

#include <memory>

namespace kestrow::channel {

class LocalMessengerLink {
public:
    LocalMessengerLink();
    ~LocalMessengerLink();
    LocalMessengerLink(const LocalMessengerLink&) = delete;
    LocalMessengerLink& operator=(const LocalMessengerLink&) = delete;

    BinaryMessenger& appSide();
    BinaryMessenger& hostSide();

private:
    class End;
    std::unique_ptr<End> app_;
    std::unique_ptr<End> host_;
};

} // namespace kestrow::channel
