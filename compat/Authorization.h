#pragma once
// Authorization Services as the installer calls them: a reference, a rights request that may ask the
// user to authenticate, and the start of a tool with administrator rights over one communications
// channel. Rights are granted at most once per reference and kept until it is freed.
//
// On Linux a process that already runs as root is granted at once and starts its tools directly.
// Otherwise the rights come from polkit: the first granted request starts our trampoline through
// pkexec (one prompt), and the trampoline then starts every later tool of that reference as root.
// The rights last as long as the trampoline: a request that finds it gone asks again. A process
// that another process traces is refused (errAuthorizationDenied, with one line on the error output).

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace compat {

using OSStatus = int32_t;
using AuthorizationFlags = uint32_t;

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef*;

struct AuthorizationItem {
    const char* name;
    size_t valueLength;
    void* value;
    uint32_t flags;
};

struct AuthorizationItemSet {
    uint32_t count;
    AuthorizationItem* items;
};
using AuthorizationRights = AuthorizationItemSet;
using AuthorizationEnvironment = AuthorizationItemSet;

inline constexpr AuthorizationFlags kAuthorizationFlagDefaults = 0;
inline constexpr AuthorizationFlags kAuthorizationFlagInteractionAllowed = 1u << 0;
inline constexpr AuthorizationFlags kAuthorizationFlagExtendRights = 1u << 1;
inline constexpr AuthorizationFlags kAuthorizationFlagPartialRights = 1u << 2;
inline constexpr AuthorizationFlags kAuthorizationFlagDestroyRights = 1u << 3;
inline constexpr AuthorizationFlags kAuthorizationFlagPreAuthorize = 1u << 4;

inline constexpr OSStatus errAuthorizationSuccess = 0;
inline constexpr OSStatus errAuthorizationInvalidSet = -60001;
inline constexpr OSStatus errAuthorizationInvalidRef = -60002;
inline constexpr OSStatus errAuthorizationInvalidPointer = -60004;
inline constexpr OSStatus errAuthorizationDenied = -60005;
inline constexpr OSStatus errAuthorizationCanceled = -60006;
inline constexpr OSStatus errAuthorizationInteractionNotAllowed = -60007;
inline constexpr OSStatus errAuthorizationInternal = -60008;
inline constexpr OSStatus errAuthorizationToolExecuteFailure = -60031;
inline constexpr OSStatus errAuthorizationToolEnvironmentError = -60032;

// A new reference in *authorization. Non-empty rights are requested at once, as
// AuthorizationCopyRights does; when that fails no reference is made.
OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization);

// Frees the reference; a trampoline started for it ends.
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// Obtains the rights for the reference, asking the user when interaction is allowed. Blocks while
// the authentication dialog is up. Cancelled: errAuthorizationCanceled; refused:
// errAuthorizationDenied. authorizedRights must be null (no copy of the granted set is made).
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights);

// Starts pathToTool as root with the null-terminated arguments (they follow the program name).
// *communicationsPipe, when asked for, is a stream over the installer's end of a socket pair whose
// other end is the tool's standard input and standard output. A reference without rights asks for
// them first. A tool that could not be started: errAuthorizationToolExecuteFailure.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);

} // namespace compat
