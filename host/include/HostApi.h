#pragma once

// Symbols of the host library stay visible to modules that the host loads, so that one type identity (exception
// types above all) crosses the module boundary.
#define KESTO_HOST_API __attribute__((visibility("default")))
