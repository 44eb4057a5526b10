import { useEffect, useState } from "react";
import { runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import type { VitalSign } from "../../types";
import { LatestMeasurements } from "./LatestMeasurements";
import { todayLocal } from "../../lib/dates";

/** The dashboard's latest values of `memberId`, loaded here; nothing while none are known. */
export function LatestVitalsPanel(props: { memberId: string }) {
  const { memberId } = props;
  const [readings, setReadings] = useState<{ memberId: string; list: VitalSign[] } | null>(null);

  useEffect(() => {
    if (memberId === "") return;
    let current = true;
    runCommand("get_vitals", { memberId })
      .then((list) => current && setReadings({ memberId, list }))
      // A failed load shows nothing here and says why in the toast; the summary cards still stand.
      .catch((err: unknown) => reportReadFailure(err, "未能读取最近体征。"));
    return () => {
      current = false;
    };
  }, [memberId]);

  if (!readings || readings.memberId !== memberId) return null;
  return <LatestMeasurements readings={readings.list} today={todayLocal()} />;
}
