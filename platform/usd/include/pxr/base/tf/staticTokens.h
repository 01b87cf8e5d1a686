#ifndef PXR_BASE_TF_STATIC_TOKENS_H
#define PXR_BASE_TF_STATIC_TOKENS_H

// Static token tables. A header declares a table from a sequence of entries, each either
// (name) or ((name, "text")):
//
//     #define MY_TOKENS (points) ((default_, "default"))
//     TF_DECLARE_PUBLIC_TOKENS(MyTokens, MY_TOKENS);
//
// one source file defines it with TF_DEFINE_PUBLIC_TOKENS(MyTokens, MY_TOKENS), and callers read
// MyTokens->points. The table is built on first use (see TfStaticData) and also holds
// `allTokens`, every entry in declaration order.

#include "pxr/pxr.h"
#include "pxr/base/tf/staticData.h"
#include "pxr/base/tf/token.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

// Preprocessor helpers private to this header.
#define _TF_ST_CAT(a, b) _TF_ST_CAT_I(a, b)
#define _TF_ST_CAT_I(a, b) a##b
#define _TF_ST_SECOND(a, b, ...) b
#define _TF_ST_CHECK(...) _TF_ST_SECOND(__VA_ARGS__, 0, )
#define _TF_ST_PROBE_PAREN(...) ~, 1
#define _TF_ST_IS_PAREN(e) _TF_ST_CHECK(_TF_ST_PROBE_PAREN e)
#define _TF_ST_IIF(c) _TF_ST_CAT(_TF_ST_IIF_, c)
#define _TF_ST_IIF_0(t, f) f
#define _TF_ST_IIF_1(t, f) t
#define _TF_ST_FIRST(a, ...) a
#define _TF_ST_TEXT_OF(a, b) b
#define _TF_ST_NAME(e) _TF_ST_IIF(_TF_ST_IS_PAREN(e))(_TF_ST_FIRST e, e)
#define _TF_ST_TEXT(e) _TF_ST_IIF(_TF_ST_IS_PAREN(e))(_TF_ST_TEXT_OF e, #e)

// Each walk over a sequence alternates two macros so that every (entry) group is consumed
// without recursion; the name left at the end is pasted with _END into nothing. A walk's output
// passes through a macro argument, so it holds no comma outside parentheses.
#define _TF_ST_DECL_A(e) TfToken _TF_ST_NAME(e) = TfToken(_TF_ST_TEXT(e), TfToken::Immortal); _TF_ST_DECL_B
#define _TF_ST_DECL_B(e) TfToken _TF_ST_NAME(e) = TfToken(_TF_ST_TEXT(e), TfToken::Immortal); _TF_ST_DECL_A
#define _TF_ST_DECL_A_END
#define _TF_ST_DECL_B_END
#define _TF_ST_PUSH_A(e) allTokens.push_back(_TF_ST_NAME(e)); _TF_ST_PUSH_B
#define _TF_ST_PUSH_B(e) allTokens.push_back(_TF_ST_NAME(e)); _TF_ST_PUSH_A
#define _TF_ST_PUSH_A_END
#define _TF_ST_PUSH_B_END
#define _TF_ST_WALK(kind, seq) _TF_ST_CAT(_TF_ST_##kind##_A seq, _END)

#define _TF_TOKENS_STRUCT_NAME(key) _TF_ST_CAT(key, _StaticTokenType)
#define _TF_TOKENS_STRUCT_NAME_PRIVATE(key) _TF_ST_CAT(key, _PrivateStaticTokenType)

#define _TF_ST_STRUCT(name, seq)                                                                  \
    struct name {                                                                                 \
        name();                                                                                   \
        _TF_ST_WALK(DECL, seq)                                                                    \
        std::vector<TfToken> allTokens;                                                           \
    }
#define _TF_ST_CTOR(name, seq)                                                                    \
    name::name() { _TF_ST_WALK(PUSH, seq) }

#define _TF_ST_DECLARE3(key, eiapi, seq)                                                          \
    _TF_ST_STRUCT(_TF_TOKENS_STRUCT_NAME(key), seq);                                              \
    extern eiapi TfStaticData<_TF_TOKENS_STRUCT_NAME(key)> key
#define _TF_ST_DECLARE2(key, seq)                                                                 \
    _TF_ST_STRUCT(_TF_TOKENS_STRUCT_NAME(key), seq);                                              \
    extern TfStaticData<_TF_TOKENS_STRUCT_NAME(key)> key
#define _TF_ST_COUNT_PICK(_1, _2, _3, n, ...) n
#define _TF_ST_DECLARE_N(...) _TF_ST_COUNT_PICK(__VA_ARGS__, 3, 2, 1, )

/// Declares a token table `key` (arguments: key, optional export macro, sequence).
#define TF_DECLARE_PUBLIC_TOKENS(...)                                                             \
    _TF_ST_CAT(_TF_ST_DECLARE, _TF_ST_DECLARE_N(__VA_ARGS__))(__VA_ARGS__)

/// Defines a table declared with TF_DECLARE_PUBLIC_TOKENS; in exactly one source file.
#define TF_DEFINE_PUBLIC_TOKENS(key, seq)                                                         \
    _TF_ST_CTOR(_TF_TOKENS_STRUCT_NAME(key), seq)                                                 \
    TfStaticData<_TF_TOKENS_STRUCT_NAME(key)> key

/// Declares and defines a table private to one source file.
#define TF_DEFINE_PRIVATE_TOKENS(key, seq)                                                        \
    namespace {                                                                                   \
    _TF_ST_STRUCT(_TF_TOKENS_STRUCT_NAME_PRIVATE(key), seq);                                      \
    _TF_ST_CTOR(_TF_TOKENS_STRUCT_NAME_PRIVATE(key), seq)                                         \
    }                                                                                             \
    static TfStaticData<_TF_TOKENS_STRUCT_NAME_PRIVATE(key)> key

PXR_NAMESPACE_CLOSE_SCOPE

#endif
