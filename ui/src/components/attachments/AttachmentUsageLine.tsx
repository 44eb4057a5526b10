import { useEffect, useState } from "react";
import { runCommand } from "../../lib/api/run-command";
import type { AttachmentUsage } from "../../generated/contract";
import { sizeText } from "./attachmentFiles";

/**
 * How a usage is said: "附件占用空间：3 个文件，共 2.4 MB", or that there are none; the files
 * kept in 最近删除 (counted in the total, as they take the space until purged) are named apart.
 */
export function usageText(usage: AttachmentUsage): string {
  if (usage.file_count === 0) return "附件占用空间：暂无附件";
  const all = `附件占用空间：${usage.file_count} 个文件，共 ${sizeText(usage.total_bytes)}`;
  if (usage.deleted_file_count === 0) return all;
  return `${all}（其中最近删除 ${usage.deleted_file_count} 个，${sizeText(usage.deleted_bytes)}）`;
}

/**
 * The space the attached files take, read when shown and again whenever `readAgain` changes (a
 * deleted item put back or discarded); nothing when it cannot be read.
 */
export function AttachmentUsageLine(props: { className?: string; readAgain?: number }) {
  const [usage, setUsage] = useState<AttachmentUsage | null>(null);
  useEffect(() => {
    let live = true;
    runCommand("get_attachment_usage")
      .then((read) => live && setUsage(read))
      .catch(() => live && setUsage(null));
    return () => {
      live = false;
    };
  }, [props.readAgain]);
  if (!usage) return null;
  return <p className={props.className}>{usageText(usage)}</p>;
}
