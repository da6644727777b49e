#pragma once

// The registry store is a shared library of its own so that the program and its
// plug-ins see one store; everything not marked with this stays inside it.
#define KX_REGISTRY_API __attribute__((visibility("default")))
