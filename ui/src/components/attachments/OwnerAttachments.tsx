import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { FileText, Paperclip, Trash2 } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import type { Attachment, RenderedImage } from "../../generated/contract";
import buttons from "../buttons.module.css";
import {
  ATTACHMENT_ACCEPT,
  attachmentSizeProblem,
  attachmentType,
  base64Of,
  sizeText,
} from "./attachmentFiles";
import { usePngUrl } from "./usePngUrl";
import { AttachmentViewer } from "./AttachmentViewer";
import styles from "./attachments.module.css";

/** One file's small picture: the core's preview, or a file icon when it has none. */
function Thumbnail(props: { attachment: Attachment }) {
  const [preview, setPreview] = useState<RenderedImage | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    runCommand("get_attachment_preview", { id: props.attachment.id })
      .then((image) => live && setPreview(image))
      .catch(() => live && setPreview(null));
    return () => {
      live = false;
    };
  }, [props.attachment.id]);
  const url = usePngUrl(preview ? preview.data : null);
  if (preview && url) {
    return <img className={styles.thumbnail} src={url} alt={`“${props.attachment.file_name}”的预览`} />;
  }
  return (
    <span className={styles.noPreview} aria-label={preview === null ? "无法预览" : "正在生成预览"}>
      <FileText size={28} aria-hidden />
      {preview === null && <span>无法预览</span>}
    </span>
  );
}

/** What files are kept with, as add_attachment and list_attachments name it: a medical record or a lab panel. */
export type AttachmentOwner = { recordId: string } | { labPanelId: string };

/**
 * The files kept with a record or a lab panel: their previews, names and
 * sizes; a file is added by choosing it ("添加附件", several at once) or
 * dropping it here, and opened in the viewer by its preview. `onChanged` is
 * told after a file was added or deleted (the owner's list of ids changed).
 */
export function OwnerAttachments(props: {
  owner: AttachmentOwner;
  /** What the section is called: "“<title>”的附件". */
  ownerTitle: string;
  onChanged: () => void;
  /** Files dropped on the owner before this was shown: attached once, then `onDroppedTaken` is told. */
  dropped?: File[];
  onDroppedTaken?: () => void;
}) {
  const { onChanged, dropped, onDroppedTaken } = props;
  // The owner by value, so that a new object naming the same owner reads nothing again.
  const recordId = "recordId" in props.owner ? props.owner.recordId : undefined;
  const labPanelId = "labPanelId" in props.owner ? props.owner.labPanelId : undefined;
  const owner = useMemo<AttachmentOwner>(
    () => (recordId !== undefined ? { recordId } : { labPanelId: labPanelId ?? "" }),
    [recordId, labPanelId],
  );
  const [files, setFiles] = useState<Attachment[]>([]);
  const [problems, setProblems] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [viewing, setViewing] = useState<Attachment | null>(null);
  const input = useRef<HTMLInputElement>(null);

  const load = useCallback(async () => {
    try {
      setFiles(await runCommand("list_attachments", owner));
    } catch (err) {
      reportFailure(err, "未能读取附件。");
    }
  }, [owner]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    if (!dropped || dropped.length === 0) return;
    onDroppedTaken?.();
    void add(dropped);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the files are taken once, when they arrive
  }, [dropped]);

  async function add(chosen: File[]) {
    if (chosen.length === 0) return;
    setBusy(true);
    const refused: string[] = [];
    let added = 0;
    for (const file of chosen) {
      const problem = attachmentSizeProblem(file);
      if (problem) {
        refused.push(problem);
        continue;
      }
      try {
        await runCommand("add_attachment", {
          ...owner,
          fileName: file.name,
          mimeType: attachmentType(file),
          data: await base64Of(file),
        });
        added += 1;
      } catch (err) {
        refused.push(`“${file.name}”未能添加：${err instanceof Error ? err.message : String(err)}`);
      }
    }
    setProblems(refused);
    setBusy(false);
    if (added > 0) {
      await load();
      onChanged();
    }
  }

  async function remove(file: Attachment) {
    try {
      await runCommand("delete_attachment", { id: file.id });
    } catch (err) {
      reportFailure(err, "未能删除附件。");
      return;
    }
    await load();
    onChanged();
  }

  return (
    <section
      className={styles.section}
      data-dragging={dragging || undefined}
      aria-label={`“${props.ownerTitle}”的附件`}
      onDragOver={(event) => {
        if (![...event.dataTransfer.types].includes("Files")) return;
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={(event) => {
        event.preventDefault();
        // The owner's card around this section takes drops too.
        event.stopPropagation();
        setDragging(false);
        void add([...event.dataTransfer.files]);
      }}
    >
      <div className={styles.header}>
        <span className={styles.heading}>{files.length > 0 ? `附件（${files.length}）` : "附件"}</span>
        <button type="button" className={buttons.secondary} disabled={busy} onClick={() => input.current?.click()}>
          <Paperclip size={14} aria-hidden /> {busy ? "正在添加…" : "添加附件"}
        </button>
        <input
          ref={input}
          type="file"
          multiple
          accept={ATTACHMENT_ACCEPT}
          aria-label="选择附件文件"
          className={styles.fileInput}
          onChange={(event) => {
            const chosen = [...(event.target.files ?? [])];
            event.target.value = "";
            void add(chosen);
          }}
        />
      </div>
      {files.length === 0 ? (
        <p className={styles.hint}>可添加化验单照片、扫描件或 PDF 报告，也可把文件拖到这里。</p>
      ) : (
        <ul className={styles.files}>
          {files.map((file) => (
            <li key={file.id} className={styles.file}>
              <button
                type="button"
                className={styles.open}
                aria-label={`查看“${file.file_name}”`}
                onClick={() => setViewing(file)}
              >
                <Thumbnail attachment={file} />
              </button>
              <span className={styles.name} title={file.file_name}>
                {file.file_name}
              </span>
              <span className={styles.size}>{sizeText(file.size_bytes)}</span>
              <button
                type="button"
                className={buttons.icon}
                aria-label={`删除附件“${file.file_name}”`}
                onClick={() => void remove(file)}
              >
                <Trash2 size={14} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      {problems.map((problem) => (
        <p key={problem} role="alert" className={styles.problem}>
          {problem}
        </p>
      ))}
      {viewing && <AttachmentViewer attachment={viewing} onClose={() => setViewing(null)} />}
    </section>
  );
}
