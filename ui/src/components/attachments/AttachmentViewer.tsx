import { useEffect, useState } from "react";
import { ChevronLeft, ChevronRight, ExternalLink, ZoomIn, ZoomOut } from "lucide-react";
import { Dialog } from "../Dialog";
import { failureText, reportFailure, runCommand } from "../../lib/api/run-command";
import { shellActions } from "../../lib/shellActions";
import type { Attachment, RenderedImage } from "../../generated/contract";
import buttons from "../buttons.module.css";
import dialog from "../Dialog.module.css";
import { usePngUrl } from "./usePngUrl";
import styles from "./attachments.module.css";

/** The zoom steps, as a share of the viewer's width (1 fits the page to it). */
export const ZOOM_STEPS = [0.5, 0.75, 1, 1.5, 2, 3];
const FIT = ZOOM_STEPS.indexOf(1);

type PageState = { kind: "loading" } | { kind: "shown"; image: RenderedImage } | { kind: "failed"; text: string };

/**
 * A file shown inside the app: each page as the core draws it (a PDF page by
 * page, an image upright), with zoom. Nothing leaves the app unless the
 * person chooses "用其他应用打开", which the window's shell does (a private
 * copy, removed when the app exits); outside the window the button is absent.
 */
export function AttachmentViewer(props: { attachment: Attachment; onClose: () => void }) {
  const { attachment } = props;
  const [page, setPage] = useState(0);
  const [pageCount, setPageCount] = useState(1);
  const [zoom, setZoom] = useState(FIT);
  const [state, setState] = useState<PageState>({ kind: "loading" });
  const shell = shellActions();

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    runCommand("get_attachment_page", { id: attachment.id, page })
      .then((image) => {
        if (!live) return;
        setPageCount(image.page_count);
        setState({ kind: "shown", image });
      })
      .catch((err: unknown) => live && setState({ kind: "failed", text: failureText(err, "无法显示此文件。") }));
    return () => {
      live = false;
    };
  }, [attachment.id, page]);

  async function openElsewhere() {
    try {
      await shell?.openAttachment?.(attachment.id);
    } catch (err) {
      reportFailure(err, "未能用其他应用打开。");
    }
  }

  const url = usePngUrl(state.kind === "shown" ? state.image.data : null);
  const percent = Math.round(ZOOM_STEPS[zoom] * 100);
  return (
    <Dialog label={`查看附件“${attachment.file_name}”`} width={1100} onEscape={props.onClose}>
      <div className={dialog.title}>{attachment.file_name}</div>
      <div className={styles.toolbar}>
        <button
          type="button"
          className={buttons.icon}
          aria-label="缩小"
          disabled={zoom === 0}
          onClick={() => setZoom(zoom - 1)}
        >
          <ZoomOut size={16} aria-hidden />
        </button>
        <button type="button" className={buttons.secondary} aria-label="适合窗口" onClick={() => setZoom(FIT)}>
          {percent}%
        </button>
        <button
          type="button"
          className={buttons.icon}
          aria-label="放大"
          disabled={zoom === ZOOM_STEPS.length - 1}
          onClick={() => setZoom(zoom + 1)}
        >
          <ZoomIn size={16} aria-hidden />
        </button>
        {pageCount > 1 && (
          <span className={styles.pages}>
            <button
              type="button"
              className={buttons.icon}
              aria-label="上一页"
              disabled={page === 0}
              onClick={() => setPage(page - 1)}
            >
              <ChevronLeft size={16} aria-hidden />
            </button>
            <span aria-live="polite">{`第 ${page + 1} / ${pageCount} 页`}</span>
            <button
              type="button"
              className={buttons.icon}
              aria-label="下一页"
              disabled={page >= pageCount - 1}
              onClick={() => setPage(page + 1)}
            >
              <ChevronRight size={16} aria-hidden />
            </button>
          </span>
        )}
        {shell?.openAttachment && (
          <button type="button" className={`${buttons.secondary} ${styles.elsewhere}`} onClick={() => void openElsewhere()}>
            <ExternalLink size={14} aria-hidden /> 用其他应用打开
          </button>
        )}
      </div>
      <div className={styles.stage}>
        {state.kind === "shown" && url && (
          <img
            className={styles.page}
            style={{ width: `${percent}%` }}
            src={url}
            alt={pageCount > 1 ? `第 ${page + 1} 页` : attachment.file_name}
          />
        )}
        {state.kind === "loading" && <p className={styles.stageText}>正在显示…</p>}
        {state.kind === "failed" && (
          <p role="alert" className={styles.stageText}>
            {state.text}
          </p>
        )}
      </div>
      <div className={dialog.footer}>
        <button type="button" className={buttons.primary} onClick={props.onClose}>
          关闭
        </button>
      </div>
    </Dialog>
  );
}
