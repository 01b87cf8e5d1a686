#pragma once
// Free functions that the core library and the host-facing code share: build versions, timing, date
// texts, texture tile numbers, number and text conversion, frame numbers in file paths, the site's
// storage prefix, file checks and the render-farm test.

#include <orvo/Yvec2.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// Failures are written as one line to yMavoMsg at the error level; nothing here throws.
namespace YMavoHelpers {

// Folder name inside the temporary folder.
inline constexpr const char* MavoDirName = "mavo";
// The site's folder-creation program.
inline constexpr const char* MkdirCommand = "ytMkdir";
// Marker of the site storage-allocation prefix in paths.
inline constexpr const char* DSMSString = "/dsms/";
// The null token text.
inline constexpr const char* NullTokenString = "__NULL__";

// Build versions.
// The version text of a build string: "WIP" for master or trunk builds, the text after "/Mavo-" up to
// the next "/", the text after "Mavo-", or "NONE".
std::string getVersionStringFromBuildString(const std::string& buildString);
// 0 when either version is "NONE" or "WIP", else 1, 2 or 3 when a's version is before, equal to or
// after b's; numbers inside versions compare by value, so "1.10" comes after "1.9".
int compareBuildStringVersion(const std::string& a, const std::string& b);

// Timing on the real-time clock; a null time means now.
timespec now();
double nanoseconds(const timespec* t = nullptr);
double microseconds(const timespec* t = nullptr);
double milliseconds(const timespec* t = nullptr);
double seconds(const timespec* t = nullptr);
// end - start in the unit of the name.
double nanoseconds(const timespec& start, const timespec& end);
double microseconds(const timespec& start, const timespec& end);
double milliseconds(const timespec& start, const timespec& end);
double seconds(const timespec& start, const timespec& end);

// Date texts.
// The local time of t as ctime gives it (TZ read again first); false when it cannot be converted. The
// time-zone state is the process's own: this is the one way in, for one thread at a time.
bool localTime(std::time_t t, std::tm& local);
// ctime's local-time text of seconds since the epoch with newlines made blanks; empty on failure.
std::string secondsToDateTimeString(std::uint64_t secondsSinceEpoch);
// secondsToDateTimeString of the current time.
std::string timeString();
// Writes "[time] message" as one line to file, flushing it when asked.
void printTime(const std::string& message, FILE* file, bool flush);

// Texture tiles, numbered from 1001 in rows of tilesPerRow; from 2000 on a second bank lies to the
// right of the first, and both directions map it the same way.
// The UV offset of a tile; false (uv untouched) outside 1001..2999 or for tilesPerRow < 1.
bool getUVFromOrvoTileNumber(int tile, int tilesPerRow, Yvec2<float>& uv);
// The tile holding a UV offset (components truncated toward zero); -1 for tilesPerRow <= 0.
int getOrvoTileNumberFromUV(const Yvec2<float>& uv, int tilesPerRow);

// Numbers and texts.
std::string longToString(long value);
std::string doubleToString(double value);
// strtol base 10 / strtod of the text up to the first character that is not part of the number.
long stringToLong(const std::string& text);
double stringToDouble(const std::string& text);
// False for an empty text and the usual spellings of none and null.
bool stringLooksValid(const std::string& text);
// Replaces the first (or, fromEnd, the last) occurrence of `from`, or with `all` every occurrence
// until none is left; returns the count. With `all`, a replacement containing `from` is refused.
int substitute(std::string& text, const std::string& from, const std::string& to, bool fromEnd, bool all);

// Frame numbers in file paths.
// "%04d" frames, "_%04d" ten-thousandths when there are any (or when forced), "-" before negatives.
std::string animationTimeValueToString(float time, bool forceFraction);
// Replaces every "#" of the path by the frame text of `time`.
std::string expandFilePathFrameVariable(const std::string& path, float time, bool forceFraction);
// Reads a frame text back; ok is false (and the result 0) when it holds a foreign character.
float animationTimeStringToValue(const std::string& text, bool& ok);

// Paths and files.
// The path from the first "/" after "/dsms/<allocation>" on; unchanged without "/dsms/".
std::string stripFilePathAllocationPrefix(const std::string& path);
// True when stat succeeds; otherwise reports why and returns false.
bool fileExists(const std::string& path);
// The whole file as text; empty when it cannot be opened.
std::string fileToString(const std::string& path);
// $TMP_DIR/mavo/<login name> ("." for an unset TMP_DIR), made with ytMkdir when `create`; empty when
// the folder does not exist.
std::string mavoTmpDir(bool create);
// True when running as a render-farm task: YT_ALF_EXEC or PLOW_TASK_ID set to a value that is neither
// empty (as a shell's "export YT_ALF_EXEC=" leaves it) nor "0".
bool renderwall();
// Tells standard error of a severe issue ("Severe issue detected in Mavo -- from '<from>' -- reason
// '<reason>'."). In a render-farm task, when `mayEnd` is true, it then writes the farm's termination
// lines for the source position, flushes standard error and ends the process at once with status 99;
// otherwise it returns.
void severeIssue(const std::string& from, const std::string& reason, const char* sourcePath, int line,
                 const char* function, bool mayEnd = true);

}  // namespace YMavoHelpers
