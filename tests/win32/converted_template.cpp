// The conversion of a template for the system's dialog manager (see converted_template.h).
#include "win32/converted_template.h"

#include "platform/common/dialog_template.h"
#include "platform/win32/dialog_conversion.h"

std::vector<uint8_t> ConvertedTemplate(const std::vector<uint8_t>& bytes, int pointSize) {
  DialogTemplate parsed;
  if (!ParseDialogTemplate(bytes.data(), bytes.size(), &parsed)) return {};
  if (pointSize) parsed.pointSize = pointSize;
  return ConvertDialogTemplate(parsed);
}
