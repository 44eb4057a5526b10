import { useCallback, useState } from "react";
import { FileText, IdCard } from "lucide-react";
import { ReportView, type ReportKind } from "./ReportView";
import styles from "./Report.module.css";

/** "生成就诊摘要" and "紧急信息卡" for `memberId`, each opening its print view. */
export function ReportButtons(props: { memberId: string }) {
  const [open, setOpen] = useState<ReportKind | null>(null);
  const close = useCallback(() => setOpen(null), []);
  if (props.memberId === "") return null;
  return (
    <>
      <button type="button" className={styles.toolButton} onClick={() => setOpen("summary")}>
        <FileText size={14} />
        生成就诊摘要
      </button>
      <button type="button" className={styles.toolButton} onClick={() => setOpen("card")}>
        <IdCard size={14} />
        紧急信息卡
      </button>
      {open && <ReportView memberId={props.memberId} kind={open} onClose={close} />}
    </>
  );
}
