// The main dialog template from the stub's own data (see main_template.h).
#include "support/main_template.h"

#include <zlib.h>

#include "gen/stub_names.h"
#include "platform/common/dialog_template.h"
#include "spine/message_data.h"

bool LoadMainTemplate(TemplateDialog* dialog) {
  std::vector<uint8_t> data(16384);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(messageStream);
  z.avail_in = messageStreamLength;
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  int result = inflate(&z, Z_FINISH);
  data.resize(z.total_out);
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  size_t at = messageOffsets[MSG_MAIN_TEMPLATE];
  if (at + MAIN_TEMPLATE_SIZE > data.size()) return false;
  dialog->bytes.assign(data.begin() + static_cast<long>(at),
                       data.begin() + static_cast<long>(at + MAIN_TEMPLATE_SIZE));
  DialogTemplate parsed;
  if (!ParseDialogTemplate(dialog->bytes.data(), dialog->bytes.size(), &parsed)) return false;
  dialog->cx = parsed.cx;
  dialog->cy = parsed.cy;
  for (const ControlTemplate& c : parsed.controls)
    dialog->controls.push_back({c.id, c.className, c.x, c.y, c.cx, c.cy});
  return true;
}
