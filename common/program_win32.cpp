#include <windows.h>

#include <algorithm>

#include "common/output_lines.h"
#include "common/program.h"

namespace common {

namespace fs = std::filesystem;

const char* const kFfmpegInstallHint =
    "install ffmpeg (winget install ffmpeg, or a Windows build from ffmpeg.org) and put the "
    "folder that holds ffmpeg.exe and ffprobe.exe on PATH";

namespace {

// How often the pipe is looked at while the program writes nothing.
constexpr DWORD kWaitStepMs = 10;

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A handle the child inherits: the null device or a file, opened for the child alone.
HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.empty() ? L"NUL" : path.c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_;
};

// A program that never stops writing is read this many buffers per look, so that its time
// limit and a stop are still looked at.
constexpr int kBuffersPerLook = 16;

// Hands on what the pipe holds now, up to kBuffersPerLook buffers; false once the program
// closed its end.
bool Drain(HANDLE pipe, OutputLines& lines) {
  for (int look = 0; look < kBuffersPerLook; ++look) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
        got == 0)
      return false;
    lines.Add(buffer, got);
  }
  return true;
}

}  // namespace

std::optional<fs::path> FindProgram(const std::string& name) {
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::wstring_view folders(path);
  while (!folders.empty()) {
    std::size_t end = folders.find(L';');
    std::wstring_view folder = folders.substr(0, end);
    if (!folder.empty()) {
      fs::path candidate = fs::path(folder) / (name + ".exe");
      std::error_code failure;
      if (fs::is_regular_file(candidate, failure)) return candidate;
    }
    if (end == std::wstring_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return std::nullopt;
}

fs::path InputUrl(const fs::path& file) {
  return FileUrl(file);
}

ProgramEnd RunProgram(const fs::path& program, const ProgramRun& run) {
  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const auto& argument : run.arguments) {
    line += L' ';
    AppendQuoted(line, argument.wstring());
  }
  Handle input;
  if (run.input != -1)
    DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(run.input), GetCurrentProcess(),
                    input.out(), 0, TRUE, DUPLICATE_SAME_ACCESS);
  else
    *input.out() = Inheritable({}, GENERIC_READ, OPEN_EXISTING);
  Handle errors(Inheritable(run.errorLog, GENERIC_WRITE, CREATE_ALWAYS));
  Handle output, outputEnd;
  if (run.onOutputLine) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(output.out(), outputEnd.out(), &inherit, 0)) return ProgramEnd::NotStarted;
    // Only the child's end is inherited.
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
  } else {
    *outputEnd.out() = Inheritable({}, GENERIC_WRITE, OPEN_EXISTING);
  }
  if (!input.valid() || !errors.valid() || !outputEnd.valid()) return ProgramEnd::NotStarted;

  // The job kills the program, and whatever it starts, once its last handle is closed: when
  // this call returns, and when the calling process ends in any way, killed included.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job.valid() || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                               &limits, sizeof limits))
    return ProgramEnd::NotStarted;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = outputEnd.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes the job.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started))
    return ProgramEnd::NotStarted;
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    return ProgramEnd::NotStarted;
  }
  ResumeThread(thread.get());
  thread.Close();
  // The pipe reports its end once the child's copy of the write end is the only one.
  outputEnd.Close();
  input.Close();
  errors.Close();

  ULONGLONG start = GetTickCount64();
  auto limit = static_cast<ULONGLONG>(run.timeLimit.count());
  OutputLines lines(run.onOutputLine);
  bool reading = output.valid();
  bool ended = false;
  while (!ended) {
    if (reading) reading = Drain(output.get(), lines);
    // Closing the job on return ends the program and all it started.
    if (run.firstLineOnly && lines.count() > 0) return ProgramEnd::Succeeded;
    ended = WaitForSingleObject(process.get(), kWaitStepMs) == WAIT_OBJECT_0;
    if (ended) break;
    ProgramEnd cut = ProgramEnd::Succeeded;
    if (limit > 0 && GetTickCount64() - start >= limit)
      cut = ProgramEnd::TimedOut;
    else if (run.stopRequested && run.stopRequested())
      cut = ProgramEnd::Stopped;
    if (cut != ProgramEnd::Succeeded) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), INFINITE);
      return cut;
    }
  }
  if (reading) Drain(output.get(), lines);
  if (run.firstLineOnly && lines.count() > 0) return ProgramEnd::Succeeded;
  lines.Finish();
  DWORD code = 1;
  if (!GetExitCodeProcess(process.get(), &code)) return ProgramEnd::Failed;
  return code == 0 ? ProgramEnd::Succeeded : ProgramEnd::Failed;
}

}  // namespace common
