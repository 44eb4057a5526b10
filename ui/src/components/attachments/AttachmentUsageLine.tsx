import { useEffect, useState } from "react";
import { runCommand } from "../../lib/api/run-command";
import type { AttachmentUsage } from "../../generated/contract";
import { sizeText } from "./attachmentFiles";

/** How a usage is said: "附件占用空间：3 个文件，共 2.4 MB", or that there are none. */
export function usageText(usage: AttachmentUsage): string {
  if (usage.file_count === 0) return "附件占用空间：暂无附件";
  return `附件占用空间：${usage.file_count} 个文件，共 ${sizeText(usage.total_bytes)}`;
}

/** The space the attached files take, read once when shown; nothing when it cannot be read. */
export function AttachmentUsageLine(props: { className?: string }) {
  const [usage, setUsage] = useState<AttachmentUsage | null>(null);
  useEffect(() => {
    let live = true;
    runCommand("get_attachment_usage")
      .then((read) => live && setUsage(read))
      .catch(() => live && setUsage(null));
    return () => {
      live = false;
    };
  }, []);
  if (!usage) return null;
  return <p className={props.className}>{usageText(usage)}</p>;
}
