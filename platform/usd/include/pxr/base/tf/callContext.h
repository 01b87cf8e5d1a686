/*
 * Captures a source position as plain pointers and a line number, cheap enough to build at each
 * diagnostic through the macro.
 */
#ifndef PXR_BASE_TF_CALL_CONTEXT_H
#define PXR_BASE_TF_CALL_CONTEXT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <cstddef>

PXR_NAMESPACE_OPEN_SCOPE

/// Where a diagnostic was issued: file, function and line of the caller.
#define TF_CALL_CONTEXT TfCallContext(__FILE__, __func__, __LINE__, __PRETTY_FUNCTION__)

class TfCallContext {
public:
    constexpr TfCallContext() : _file(nullptr), _function(nullptr), _line(0), _prettyFunction(nullptr) {}
    constexpr TfCallContext(char const *file, char const *function, size_t line, char const *prettyFunction)
        : _file(file), _function(function), _line(line), _prettyFunction(prettyFunction) {}

    char const *GetFile() const { return _file; }
    char const *GetFunction() const { return _function; }
    size_t GetLine() const { return _line; }
    char const *GetPrettyFunction() const { return _prettyFunction; }

    // Line and pretty function do not count here; a default-constructed context is false.
    explicit operator bool() const { return _file && _function; }

private:
    // The strings are not owned; those the macro passes have static storage, and others must
    // outlive the context.
    char const *_file;
    char const *_function;
    size_t _line;
    char const *_prettyFunction;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
